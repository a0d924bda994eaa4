// The "bible" command of halvyn-tool.
#pragma once

#include <string>
#include <vector>

namespace halvyn {

// halvyn-tool bible import DB FILE-OR-MODULE [--name NAME]
// halvyn-tool bible list DB
// halvyn-tool bible show DB BIBLE REFERENCE
// halvyn-tool bible search DB BIBLE WORDS...
// Answers the exit status.
int BibleCommand(const std::vector<std::string>& args);

} // namespace halvyn
