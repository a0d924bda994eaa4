// Fuzz target for the service file reader: the input is written as a file and
// read with every check, then checked row by row as halvyn-tool does. Nothing
// may crash, and a file that reads must carry entries that name its rows.
//
// Seed the corpus with real service files (bench_service_file or the program
// writes them); SQLite's own format makes blind bytes rarely get far. Build
// with -DHALVYN_FUZZ=ON and clang; run e.g.
// build-fuzz/tests/fuzz_service_file corpus/ -max_total_time=60.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/UServiceFile.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

using namespace halvyn;

namespace {

class TSilent : public TMessageHandler {
public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

const std::string& InputPath() {
  static TSilent silent;
  static const std::string path = [] {
    SetMessageHandler(&silent);
    SetLogSink([](const std::string&) {});
    return "/tmp/fuzz_service_file-" + std::to_string(getpid()) + ".gdablauf";
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string message;
  const auto content = ReadServiceFile(path, message);
  if (content) {
    for (const TServiceEntryRecord& entry : content->Entries) {
      bool found = false;
      for (const TStoredRow& row : content->Rows)
        found = found || (row.GUID == entry.GUID && row.Kind == entry.Kind);
      if (!found)
        std::abort();
    }
  } else if (message.empty()) {
    std::abort(); // a refused file always says why
  }
  std::vector<std::string> lines;
  CheckServiceFileRows(path, lines);
  return 0;
}
