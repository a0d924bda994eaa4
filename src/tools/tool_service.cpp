// halvyn-tool service FILE [--check]: the entries of a service file, and with
// --check every embedded row and media file checked on its own.
#include <cstdio>
#include <string>
#include <vector>

#include "app/UServiceFile.h"

namespace halvyn {

int ServiceFileCommand(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--check"))
    return 2;
  const std::string& path = args[0];
  std::string message;
  const auto content = ReadServiceFile(path, message);
  int status = 0;
  if (content) {
    std::printf("service\t%s\n", content->Name.c_str());
    for (const TServiceEntryRecord& entry : content->Entries)
      std::printf("%s\t%lld\t%s\t%d\n", entry.Kind.c_str(), static_cast<long long>(entry.GUID), entry.Name.c_str(),
                  entry.LanguageMode);
  } else {
    std::fprintf(stderr, "halvyn-tool: %s\n", message.c_str());
    status = 1;
  }
  if (args.size() == 2) {
    std::vector<std::string> lines;
    const int bad = CheckServiceFileRows(path, lines);
    for (const std::string& line : lines)
      std::printf("%s\n", line.c_str());
    if (bad != 0)
      status = 1;
  }
  return status;
}

} // namespace halvyn
