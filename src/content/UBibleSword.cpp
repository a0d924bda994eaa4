// The Bible modules of the SWORD library: listing them and reading one verse
// after the other as plain text (the library's plain-text filters, with
// footnotes, Strong's numbers, morphology, headings and cross references off).
#include <algorithm>
#include <cstring>
#include <memory>

#include <markupfiltmgr.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

#include "content/UBibleBooks.h"
#include "content/UBibleRead.h"

namespace halvyn {
namespace {

constexpr const char* BibleType = "Biblical Texts";

std::unique_ptr<sword::SWMgr> OpenManager() {
  auto manager = std::make_unique<sword::SWMgr>(new sword::MarkupFilterMgr(sword::FMT_PLAIN));
  for (const char* option : {"Footnotes", "Strong's Numbers", "Morphological Tags", "Headings", "Cross-references",
                             "Lemmas", "Morpheme Segmentation", "Words of Christ in Red", "Textual Variants",
                             "Transliterated Forms", "Glosses"})
    manager->setGlobalOption(option, "Off");
  return manager;
}

std::string Abbreviation(const sword::SWModule& module) {
  const char* abbreviation = module.getConfigEntry("Abbreviation");
  return abbreviation && *abbreviation ? abbreviation : module.getName();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

} // namespace

std::vector<TSwordBible> SwordBibles() {
  std::vector<TSwordBible> bibles;
  auto manager = OpenManager();
  for (const auto& [name, module] : manager->getModules()) {
    if (!module || std::strcmp(module->getType(), BibleType) != 0)
      continue;
    bibles.push_back({module->getName(), Abbreviation(*module), module->getDescription() ? module->getDescription() : ""});
  }
  std::sort(bibles.begin(), bibles.end(), [](const auto& a, const auto& b) { return a.Module < b.Module; });
  return bibles;
}

TBibleReadResult ReadSwordBible(const std::string& moduleName, const TBibleReadEvents& events) {
  TBibleReadResult result;
  auto manager = OpenManager();
  sword::SWModule* module = nullptr;
  const std::string wanted = Lower(moduleName);
  for (const auto& [name, candidate] : manager->getModules())
    if (candidate && std::strcmp(candidate->getType(), BibleType) == 0 &&
        (Lower(candidate->getName()) == wanted || Lower(Abbreviation(*candidate)) == wanted)) {
      module = candidate;
      break;
    }
  if (!module) {
    result.Status = TBibleReadStatus::NotFound;
    result.Message = "Es gibt weder eine Datei noch ein installiertes SWORD-Bibelmodul \xE2\x80\x9E" + moduleName +
                     "\xE2\x80\x9C.";
    return result;
  }
  if (events.OnName)
    events.OnName(Abbreviation(*module));
  module->setSkipConsecutiveLinks(true);
  // OSIS sources are read with our own markup removal, which keeps words
  // apart where a note stood between them; others through the library's filters.
  const char* source = module->getConfigEntry("SourceType");
  const bool osis = source && std::strcmp(source, "OSIS") == 0;
  unsigned count = 0;
  for (module->setPosition(sword::TOP); !module->popError(); module->increment()) {
    const auto* key = dynamic_cast<const sword::VerseKey*>(module->getKey());
    if (!key)
      break;
    TBibleVerse verse;
    verse.Book = BibleBookFromOsis(key->getOSISBookName());
    verse.Chapter = key->getChapter();
    verse.Verse = key->getVerse();
    if (verse.Book == 0 || verse.Chapter < 1 || verse.Verse < 1)
      continue;
    verse.Text = osis ? OsisFragmentText(module->getRawEntry()) : CleanVerseText(module->stripText());
    if (verse.Text.empty())
      continue;
    if (events.OnVerse && !events.OnVerse(verse)) {
      result.Status = TBibleReadStatus::Stopped;
      return result;
    }
    ++result.Verses;
    if (events.OnProgress && ++count % 256 == 0 && !events.OnProgress(std::min(1.0, verse.Book / 66.0))) {
      result.Status = TBibleReadStatus::Stopped;
      return result;
    }
  }
  if (result.Verses == 0) {
    result.Status = TBibleReadStatus::NotABible;
    result.Message = "Das SWORD-Modul \xE2\x80\x9E" + moduleName + "\xE2\x80\x9C enth\xC3\xA4lt keine Bibelverse.";
  } else {
    result.Status = TBibleReadStatus::Ok;
  }
  return result;
}

} // namespace halvyn
