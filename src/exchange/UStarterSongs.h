// The starter library: public-domain songs kept as OpenLyrics files that the
// program offers on its first start and that can be imported at any time.
#pragma once

#include <string>
#include <vector>

namespace halvyn {

// Where the starter songs may be, in the order they are looked for: beside
// the program ("songs", "data/songs"), the installation's share/halvyn/songs
// relative to the program and under the configured install prefix, and the
// source tree the program was built from.
std::vector<std::string> StarterSongFolders();
// The first of those folders that holds at least one .xml file, or the empty text.
std::string StarterSongFolder();

} // namespace halvyn
