// halvyn-tool: the command-line companion over the core. It works on a library
// file named on the command line and never opens a window.
//
//   halvyn-tool search DB [--filter CONDITION] [--no-tags] [WORDS...]
//       what a library list shows for WORDS: one entry a line as GUID, a tab
//       and the name; the separator before the tag matches as an empty line.
//       The filter defaults to the song list's.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "persistence/UDatabase.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

using namespace halvyn;

namespace {

// Messages the library would show in a box go to standard error; a question
// is never answered Yes by a tool.
class TConsoleMessages final : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "halvyn-tool: %s\n", text.c_str());
    ++Count;
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  int Count = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  halvyn-tool search DB [--filter CONDITION] [--no-tags] [WORDS...]\n");
  return 2;
}

// The tool reads existing libraries only; it never creates one by accident.
bool ExistingFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "halvyn-tool: %s: no such library file\n", path.c_str());
    return false;
  }
  return true;
}

int Search(const std::vector<std::string>& args, TConsoleMessages& messages) {
  if (args.empty())
    return Usage();
  const std::string& path = args[0];
  std::string filter = Filters::Songs;
  bool tags = true;
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--filter" && i + 1 < args.size())
      filter = args[++i];
    else if (args[i] == "--no-tags")
      tags = false;
    else if (args[i] == "--")
      words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end()), i = args.size();
    else if (args[i].rfind("--", 0) == 0)
      return Usage();
    else
      words.push_back(args[i]);
  }
  if (!ExistingFile(path))
    return 1;
  std::string text;
  for (size_t i = 0; i < words.size(); ++i)
    text += (i ? " " : "") + words[i];

  TDatabase database(path);
  const TSearchList list = database.Search(text, filter, tags);
  for (const TSearchEntry& entry : list) {
    if (entry.Ref)
      std::printf("%lld\t%s\n", static_cast<long long>(entry.Ref->GUID), entry.Name.c_str());
    else
      std::printf("\n");
  }
  return messages.Count > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc < 2)
    return Usage();
  TConsoleMessages messages;
  SetMessageHandler(&messages);
  SetLogSink([](const std::string& line) { std::fprintf(stderr, "halvyn-tool: %s\n", line.c_str()); });

  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  const std::map<std::string, std::function<int(const std::vector<std::string>&, TConsoleMessages&)>> commands = {
      {"search", Search},
  };
  const auto it = commands.find(command);
  const int status = it == commands.end() ? Usage() : it->second(args, messages);
  SetMessageHandler(nullptr);
  SetLogSink({});
  return status;
}
