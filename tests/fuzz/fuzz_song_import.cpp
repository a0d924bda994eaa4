// Fuzz target for the song import readers: the first input byte picks the
// reader (the whole file reader under each extension, or one format's reader
// alone), the rest is the file. Every song read must make a stored song and
// survive our OpenLyrics export and import unchanged.
//
// Build with -DHALVYN_FUZZ=ON and clang; run e.g.
// build-fuzz/tests/fuzz_song_import -max_total_time=60 -max_len=8192
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/USong.h"
#include "exchange/USongExport.h"
#include "exchange/USongReaders.h"
#include "exchange/UTextDecode.h"

using namespace halvyn;

namespace {

void CheckSong(const TSongData& song) {
  TRef<TSong> made(NewSongFrom(song));
  // What is stored reads back as the same verses.
  TRef<TSong> copy(new TSong);
  copy->ParseLyrics(made->FormatLyrics());
  if (SongDataOf(*copy.Get()).Verses != song.Verses)
    std::abort();
  const TReadResult again = ReadSongFile(OpenLyricsOf(song, "2026-01-01T00:00:00"), "x.xml");
  if (!again.Ok || !(again.Song == song))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const char* const names[] = {"a.xml", "a.txt", "a.usr", "a.cho", "a"};
  const uint8_t pick = data[0] % 10;
  if (pick < 5) {
    const TReadResult read = ReadSongFile(text, names[pick]);
    if (read.Ok)
      CheckSong(read.Song);
    return 0;
  }
  const std::string decoded = DecodeText(text).Text;
  TParsedSong parsed;
  std::string reason;
  switch (pick) {
  case 5:
    ReadOpenLyrics(decoded, parsed, reason);
    break;
  case 6:
    ReadOpenSong(decoded, parsed, reason);
    break;
  case 7:
    ReadChordPro(decoded, parsed);
    break;
  case 8:
    ReadSongSelectUsr(decoded, parsed, reason);
    break;
  default:
    ReadTextSong(decoded, parsed);
    break;
  }
  TSongData song;
  if (FinishSong(parsed, "Name", song, reason))
    CheckSong(song);
  return 0;
}
