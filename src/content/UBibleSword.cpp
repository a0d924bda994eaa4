// Installed SWORD Bibles: listing and reading them. The SWORD library itself
// is used by the SWORD module (see platform/Modules.h); here its entries
// become verses.
#include "content/UBibleBooks.h"
#include "content/UBibleRead.h"
#include "content/USwordModule.h"
#include "platform/Modules.h"

#include <algorithm>

namespace halvyn {

std::vector<TSwordBible> SwordBibles() {
  const auto* module = Module<sword::TModule>("sword");
  return module ? module->Bibles() : std::vector<TSwordBible>{};
}

TBibleReadResult ReadSwordBible(const std::string& moduleName, const TBibleReadEvents& events) {
  TBibleReadResult result;
  const auto* module = Module<sword::TModule>("sword");
  unsigned count = 0;
  bool stopped = false;
  const bool found =
      module && module->Read(moduleName, events.OnName, [&](const sword::TEntry& entry) {
        TBibleVerse verse;
        verse.Book = BibleBookFromOsis(entry.OsisBook);
        verse.Chapter = entry.Chapter;
        verse.Verse = entry.Verse;
        if (verse.Book == 0 || verse.Chapter < 1 || verse.Verse < 1)
          return true;
        // OSIS sources are read with our own markup removal, which keeps
        // words apart where a note stood between them.
        verse.Text = entry.Osis ? OsisFragmentText(entry.Text) : CleanVerseText(entry.Text);
        if (verse.Text.empty())
          return true;
        if (events.OnVerse && !events.OnVerse(verse)) {
          stopped = true;
          return false;
        }
        ++result.Verses;
        if (events.OnProgress && ++count % 256 == 0 && !events.OnProgress(std::min(1.0, verse.Book / 66.0))) {
          stopped = true;
          return false;
        }
        return true;
      });
  if (!found) {
    result.Status = TBibleReadStatus::NotFound;
    result.Message = "Es gibt weder eine Datei noch ein installiertes SWORD-Bibelmodul \xE2\x80\x9E" + moduleName +
                     "\xE2\x80\x9C.";
  } else if (stopped) {
    result.Status = TBibleReadStatus::Stopped;
  } else if (result.Verses == 0) {
    result.Status = TBibleReadStatus::NotABible;
    result.Message = "Das SWORD-Modul \xE2\x80\x9E" + moduleName + "\xE2\x80\x9C enth\xC3\xA4lt keine Bibelverse.";
  } else {
    result.Status = TBibleReadStatus::Ok;
  }
  return result;
}

} // namespace halvyn
