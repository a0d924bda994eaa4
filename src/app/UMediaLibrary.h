// The media tab's commands without widgets: importing files into the media
// folder and the library, and removing media from both.
//
// Import: the kind follows the file's extension (pictures .bmp .png .jpg
// .jpeg; videos .avi .wmv .flv .mpg .mpeg .mp4 .m4v .mov .mkv .webm; .pdf);
// a file is accepted only when it decodes. Its name in the media folder is
// made safe (no folders, no characters outside letters, digits, blanks and
// - _ . ( ) +), so it can never lead out of the folder. A file of that name
// already in the folder is replaced only after a question; the library row
// of that name is then updated rather than doubled.
//
// Remove: refused, with the designs named, while a design uses a medium as
// its background; otherwise asked and then the rows are deleted and each
// file that no other row names is deleted from the media folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvyn {

class TDatabase;
class TMedia;

// A new medium of the kind the file name's extension names, or nullptr.
TMedia* NewMediumFor(const std::string& fileName);
// The name a file gets in the media folder (see above); "Medium" plus the
// extension when nothing of the name is left.
std::string SafeMediaName(const std::string& fileName);

// Imports the files in order; answers the GUIDs of the stored media. Every
// refusal is shown as a message, each replacement is asked first.
std::vector<int64_t> ImportMediaFiles(TDatabase& database, const std::vector<std::string>& paths);

// The names of the designs whose background is the medium with that GUID.
std::vector<std::string> DesignsUsingMedium(TDatabase& database, int64_t guid);
// Removes the media after the question; refuses (with a message naming the
// designs) when a design uses one of them. Answers whether anything was removed.
bool RemoveMedia(TDatabase& database, const std::vector<int64_t>& guids);

} // namespace halvyn
