// Fuzz target for every reader of stored or outside bytes in the content
// model: the blobs and tag texts of each stored class (Bible passages, media
// entries and PDF media included), the marked lyrics text,
// state texts applied and stepped, colour texts, and BMP files.
//
// The first input byte picks the reader; the rest is its input. Build with
// -DHALVYN_FUZZ=ON and clang; run e.g. build-fuzz/tests/fuzz_stored -max_total_time=60.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/UBiblePassage.h"
#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/UMediaItem.h"
#include "content/UPdf.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

using namespace halvyn;

namespace {

class TSilent : public TMessageHandler {
public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

TCachingDatabase& Library() {
  static TSilent silent;
  static TCachingDatabase* database = [] {
    SetMessageHandler(&silent);
    SetLogSink([](const std::string&) {});
    auto* db = new TCachingDatabase(":memory:");
    SetEnvironment(nullptr, db, nullptr);
    return db;
  }();
  return *database;
}

// Tags up to the first 0x00 byte, the rest as the blob.
void LoadStored(TCacheable* object, const uint8_t* data, size_t size) {
  TMemento memento;
  size_t split = 0;
  while (split < size && data[split] != 0)
    ++split;
  memento.Tags.assign(reinterpret_cast<const char*>(data), split);
  if (split + 1 < size)
    memento.Binary = std::make_unique<TMemoryStream>(std::vector<uint8_t>(data + split + 1, data + size));
  TReference hold(object);
  try {
    object->LoadFromMemento(memento);
    // Whatever loaded must save again without trouble.
    TMemento again;
    object->SaveToMemento(again);
  } catch (const std::exception&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Library();
  if (size == 0)
    return 0;
  const uint8_t selector = data[0] % 13;
  ++data;
  --size;
  const std::string text(reinterpret_cast<const char*>(data), size);
  switch (selector) {
  case 0:
    LoadStored(new TSong, data, size);
    break;
  case 1:
    LoadStored(new TTheme, data, size);
    break;
  case 2:
    LoadStored(new TFont, data, size);
    break;
  case 3:
    LoadStored(new TGradient, data, size);
    break;
  case 4:
    LoadStored(new TVideo, data, size);
    break;
  case 10:
    LoadStored(new TBiblePassage, data, size);
    break;
  case 11:
    LoadStored(new TMediaItem, data, size);
    break;
  case 12:
    LoadStored(new TPdf, data, size);
    break;
  case 5: {
    // Any text parses and formats. (An empty first slide of a label cannot be
    // told from the marker line's break, so no round trip is demanded here.)
    TRef<TSong> song(new TSong);
    song->ParseLyrics(text);
    song->ParseLyrics(song->FormatLyrics());
    break;
  }
  case 6: {
    // A state text applied to a song, then stepped both ways, always ends.
    const size_t cut = text.find('\n');
    TRef<TSong> song(new TSong);
    song->SetOrder(0, text.substr(0, cut));
    song->SetOrder(1, text.substr(0, cut));
    song->SetVerses(2, 0, {"a", "b"});
    song->SetVerses(1, 1, {"c"});
    song->SetVerses(3, 0, {"d"});
    TRef<TItemControl> control(new TItemControl(song.Get()));
    if (cut != std::string::npos)
      control->SetStateText(text.substr(cut + 1));
    for (int i = 0; i < 8; ++i)
      control->Move(i % 3 == 0 ? -1 : +1, i % 2 ? VerseStep : OrderStep);
    ItemSteps(*control.Get(), true);
    break;
  }
  case 7:
    try {
      RGBAToText(TextToRGBA(text));
    } catch (const EConvertError&) {
    }
    break;
  case 8:
    if (auto bitmap = DecodeBMP(data, size))
      EncodeBMP(*bitmap);
    BMPFileSize(data, size);
    break;
  case 9: {
    TMemento memento;
    memento.Binary = std::make_unique<TMemoryStream>(std::vector<uint8_t>(data, data + size));
    try {
      while (true)
        memento.ReadString();
    } catch (const EStreamError&) {
    }
    break;
  }
  }
  return 0;
}
