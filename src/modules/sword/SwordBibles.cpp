// The SWORD module: the Bible modules the SWORD library finds on this
// computer, read one entry after the other (the library's plain-text
// filters, with footnotes, Strong's numbers, morphology, headings and cross
// references off; OSIS sources raw, for the reader's own markup removal).
#include <algorithm>
#include <cstring>
#include <memory>

#include <markupfiltmgr.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

#include "content/USwordModule.h"
#include "platform/Modules.h"

namespace halvyn::sword {
namespace {

// Only modules whose type equals this string are treated as Bibles.
constexpr const char* BibleType = "Biblical Texts";

std::unique_ptr<::sword::SWMgr> OpenManager() {
  // Each call builds its own manager with plain-text output, so Bibles and Read share no state.
  auto manager = std::make_unique<::sword::SWMgr>(new ::sword::MarkupFilterMgr(::sword::FMT_PLAIN));
  // Each listed option is set to Off for every module this manager opens.
  for (const char* option : {"Footnotes", "Strong's Numbers", "Morphological Tags", "Headings", "Cross-references",
                             "Lemmas", "Morpheme Segmentation", "Words of Christ in Red", "Textual Variants",
                             "Transliterated Forms", "Glosses"})
    manager->setGlobalOption(option, "Off");
  return manager;
}

std::string Abbreviation(const ::sword::SWModule& module) {
  const char* abbreviation = module.getConfigEntry("Abbreviation");
  // Falls back to the module name when the configuration has no Abbreviation or an empty one.
  return abbreviation && *abbreviation ? abbreviation : module.getName();
}

std::string Lower(std::string text) {
  // Lowercases ASCII letters only, so matching ignores case for A to Z; bytes of other characters
  // stay unchanged.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

std::vector<TSwordBible> Bibles() {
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

bool Read(const std::string& name, const std::function<void(const std::string&)>& onName,
          const std::function<bool(const TEntry&)>& onEntry) {
  auto manager = OpenManager();
  ::sword::SWModule* module = nullptr;
  const std::string wanted = Lower(name);
  // The first Bible whose name or abbreviation matches, ignoring ASCII case, is used.
  for (const auto& [key, candidate] : manager->getModules())
    if (candidate && std::strcmp(candidate->getType(), BibleType) == 0 &&
        (Lower(candidate->getName()) == wanted || Lower(Abbreviation(*candidate)) == wanted)) {
      module = candidate;
      break;
    }
  // False only when no Bible matches. Once one is found, Read returns true even if the callback
  // stops early.
  if (!module)
    return false;
  if (onName)
    onName(Abbreviation(*module));
  // Linked verses that share one entry are visited once.
  module->setSkipConsecutiveLinks(true);
  const char* source = module->getConfigEntry("SourceType");
  // OSIS sources hand over raw text with markup and are flagged in the entry; others go through
  // stripText.
  const bool osis = source && std::strcmp(source, "OSIS") == 0;
  // Walks from the first entry; popError reports when increment has run past the end.
  for (module->setPosition(::sword::TOP); !module->popError(); module->increment()) {
    const auto* key = dynamic_cast<const ::sword::VerseKey*>(module->getKey());
    // The walk stops at a key that is not a VerseKey, since book, chapter and verse come from it.
    if (!key)
      break;
    TEntry entry;
    entry.OsisBook = key->getOSISBookName();
    entry.Chapter = key->getChapter();
    entry.Verse = key->getVerse();
    entry.Osis = osis;
    const char* text = osis ? module->getRawEntry() : module->stripText();
    entry.Text = text ? text : "";
    // The callback answering false ends the walk.
    if (!onEntry(entry))
      break;
  }
  return true;
}

} // namespace
} // namespace halvyn::sword

HALVYN_MODULE_ENTRY {
  static const halvyn::sword::TModule table{&halvyn::sword::Bibles, &halvyn::sword::Read};
  return &table;
}
