// What the SWORD module (halvyn-sword.so) gives the Bible readers: the
// installed Bible modules and their entries as the library stores them. Book
// names, verse texts and messages are made by the reader in UBibleSword.cpp.
#pragma once

#include "content/UBibleRead.h"

#include <functional>
#include <string>
#include <vector>

namespace halvyn::sword {

struct TEntry {
  const char* OsisBook = ""; // the library's OSIS book name
  int Chapter = 0;
  int Verse = 0;
  // The raw OSIS markup when Osis, else the library's plain text.
  std::string Text;
  bool Osis = false;
};

struct TModule {
  // Sorted by module name.
  std::vector<TSwordBible> (*Bibles)();
  // Finds the Bible module by module name or abbreviation (any letter case);
  // false when there is none. Otherwise hands its abbreviation to onName and
  // every entry to onEntry until that answers false.
  bool (*Read)(const std::string& name, const std::function<void(const std::string& abbreviation)>& onName,
               const std::function<bool(const TEntry& entry)>& onEntry);
};

} // namespace halvyn::sword
