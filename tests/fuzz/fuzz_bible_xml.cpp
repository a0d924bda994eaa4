// Fuzz target for the Bible readers of outside bytes: Zefania and OSIS XML
// files, one verse's OSIS markup as a SWORD module keeps it, and the
// references the operator types. The first byte picks the reader.
//
// Build with -DHALVYN_FUZZ=ON and clang; run e.g.
// build-fuzz/tests/fuzz_bible_xml -max_total_time=60.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QBuffer>
#include <QByteArray>

#include "content/UBibleBooks.h"
#include "content/UBibleRead.h"

using namespace halvyn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t selector = data[0] % 3;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (selector) {
  case 0: {
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBibleReadEvents events;
    int verses = 0;
    events.OnVerse = [&](const TBibleVerse& verse) {
      // What reaches the table is always a plain, trimmed verse of a known book.
      if (verse.Text.empty() || verse.Book < 1 || verse.Book > BibleBookMax || verse.Chapter < 1 || verse.Verse < 1)
        __builtin_trap();
      return ++verses < 100000;
    };
    events.OnProgress = [](double done) { return done >= 0.0 && done <= 1.0; };
    ReadBibleXml(buffer, "fuzz", events);
    break;
  }
  case 1:
    OsisFragmentText(text);
    break;
  default: {
    const TReferenceResult r = ParseBibleReference(text);
    if (r.Status == TReferenceParse::Ok) {
      for (const TVerseRange& range : r.Reference.Ranges)
        if (range.FromChapter < 1 || range.ToChapter > BibleChapterCount(r.Reference.Book) ||
            range.ToChapter < range.FromChapter)
          __builtin_trap();
      std::vector<TVerseKey> keys;
      for (const TVerseRange& range : r.Reference.Ranges)
        keys.push_back({r.Reference.Book, range.FromChapter, range.FromVerse});
      FormatReference(keys, r.Reference.English);
    }
    FoldText(text);
    break;
  }
  }
  return 0;
}
