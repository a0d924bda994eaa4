// halvyn-tool: the command-line companion over the core. It works on a library
// file named on the command line and never opens a window.
//
//   halvyn-tool search DB [--filter CONDITION] [--no-tags] [WORDS...]
//       what a library list shows for WORDS: one entry a line as GUID, a tab
//       and the name; the separator before the tag matches as an empty line.
//       The filter defaults to the song list's.
//   halvyn-tool check DB
//       loads every active row with the class its kind names; one line per
//       row that cannot be read (GUID, kind, reason), then "rows N, unreadable
//       M"; exit status 1 when M > 0.
//   halvyn-tool lyrics DB GUID
//       the song's marked lyrics text.
//   halvyn-tool steps DB GUID [--first-order-pos N] [--all]
//       the song's steps as state texts, one a line, as a view's step list
//       shows them; with --all also the title and end steps.
//   halvyn-tool render DB --item GUID [--state STATE] [--size WxH] [--out FILE.png]
//       draws the item at one step (default: its first) as the live view
//       shows it at rest, with the library's default design (or the built-in
//       one), offscreen, into a PNG picture. Needs an X display (xvfb-run).
//   halvyn-tool import DB FILES-OR-FOLDERS... [--dry-run] [--again]
//       imports song files (OpenLyrics, OpenSong, ChordPro, SongSelect, plain
//       text; folders with everything below them), one transaction per file;
//       songs already in the library are skipped unless --again; --dry-run
//       reads and checks only. Prints the summary; exit status 1 when a file
//       could not be read.
//   halvyn-tool export DB FOLDER [GUID...]
//       writes the songs named (all songs without GUIDs) as OpenLyrics files
//       into the existing folder; exit status 1 when a song was not written.
//   halvyn-tool bible import|list|show|search ...
//       Bibles of the library file (tools/BibleTool.cpp).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "app/USystem.h"
#include "platform/GLContext.h"
#include "render/UText.h"
#include "content/UEnvironment.h"
#include "content/UBiblePassage.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UService.h"
#include "content/UTheme.h"
#include "exchange/USongExport.h"
#include "exchange/USongImport.h"
#include "persistence/UDatabase.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "tools/BibleTool.h"

using namespace halvyn;

namespace halvyn {
int ServiceFileCommand(const std::vector<std::string>& args); // tool_service.cpp
}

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
               "  halvyn-tool search DB [--filter CONDITION] [--no-tags] [WORDS...]\n"
               "  halvyn-tool check DB\n"
               "  halvyn-tool lyrics DB GUID\n"
               "  halvyn-tool steps DB GUID [--first-order-pos N] [--all]\n"
               "  halvyn-tool render DB --item GUID [--state STATE] [--size WxH] [--out FILE.png]\n"
               "  halvyn-tool import DB FILES-OR-FOLDERS... [--dry-run] [--again]\n"
               "  halvyn-tool export DB FOLDER [GUID...]\n"
               "  halvyn-tool bible import|list|show|search ...\n"
               "  halvyn-tool service FILE [--check]\n");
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

bool ParseGUID(const std::string& text, int64_t& guid) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0)
    return false;
  guid = value;
  return true;
}

// Installs the library as the content classes' environment for the tool's run.
struct TToolEnvironment {
  TToolEnvironment(TDatabase& database, const TSettings& settings) { SetEnvironment(&settings, &database, nullptr); }
  ~TToolEnvironment() { SetEnvironment(nullptr, nullptr, nullptr); }
};

// An existing library opened for one command, with the fixed settings.
struct TToolLibrary {
  explicit TToolLibrary(const std::string& path, const TSettings& given = TSettings())
      : Database(path), Settings(given), Environment(Database, Settings) {}
  TDatabase Database;
  const TSettings Settings;
  TToolEnvironment Environment;
};

// The object of a row's kind, filled from the row; nullptr when it cannot be read.
TCacheable* LoadByKind(TDatabase& database, const std::string& kind, int64_t guid) {
  if (kind == "TSong")
    return database.Load(new TSong, guid);
  if (kind == "TTheme")
    return database.Load(new TTheme, guid);
  if (kind == "TFont")
    return database.Load(new TFont, guid);
  if (kind == "TService")
    return database.Load(new TService, guid);
  if (kind == "TBiblePassage")
    return database.Load(new TBiblePassage, guid);
  if (kind == "TPicture" || kind == "TVideo" || kind == "TGradient")
    return TMedia::Load(database, guid);
  return nullptr;
}

int Check(const std::vector<std::string>& args, TConsoleMessages& messages) {
  if (args.size() != 1)
    return Usage();
  if (!ExistingFile(args[0]))
    return 1;
  // Loaded as the program loads: through the object cache, so a reference
  // to a row of another kind fails here as it fails there.
  TCachingDatabase database(args[0]);
  const TSettings settings;
  TToolEnvironment environment(database, settings);
  std::vector<std::string> logged;
  SetLogSink([&](const std::string& line) { logged.push_back(line); });

  std::vector<std::pair<int64_t, std::string>> rows;
  TStatement statement = database.Prepare("SELECT GUID, Kind FROM Items WHERE Active=1 ORDER BY rowid;");
  while (database.Step(statement))
    rows.emplace_back(database.ColumnInt64(statement, 0), database.ColumnText(statement, 1));
  database.Finalize(statement);

  int unreadable = 0;
  for (const auto& [guid, kind] : rows) {
    logged.clear();
    std::string reason;
    try {
      // The cache holds what loads, as it does in the program. A row that
      // loads while one of its references names a row of another kind shows
      // in the program without that part (a song without its design).
      if (TCacheable* object = LoadByKind(database, kind, guid)) {
        // Its references resolved as the program resolves them when it
        // draws: a design, a design's styles and background.
        std::vector<TCacheable*> needed;
        object->CollectDependencies(needed);
        const std::string own = "Loading failed: " + std::to_string(guid) + " ";
        for (const std::string& line : logged)
          if (line.rfind("Loading failed: ", 0) == 0 && line.rfind(own, 0) != 0 && reason.empty())
            reason = "broken reference: " + line;
        if (reason.empty())
          continue;
        ++unreadable;
        std::printf("%lld\t%s\t%s\n", static_cast<long long>(guid), kind.c_str(), reason.c_str());
        continue;
      }
      // The row's own line, not those of objects it refers to.
      const std::string own = "Loading failed: " + std::to_string(guid) + " of class ";
      for (const std::string& line : logged)
        if (line.rfind(own, 0) == 0)
          reason = line;
      if (reason.empty())
        reason = kind.empty() ? "no kind" : "unknown kind";
    } catch (const std::exception& e) {
      reason = e.what();
    }
    ++unreadable;
    std::printf("%lld\t%s\t%s\n", static_cast<long long>(guid), kind.c_str(), reason.c_str());
  }
  // A row some reference loaded as another class than its kind.
  for (const auto& [guid, kind] : rows)
    if (TCacheable* cached = database.Cached(guid); cached && cached->ClassName() != kind) {
      ++unreadable;
      std::printf("%lld\t%s\treferenced as %s\n", static_cast<long long>(guid), kind.c_str(),
                  cached->ClassName().c_str());
    }
  std::printf("rows %zu, unreadable %d\n", rows.size(), unreadable);
  return unreadable > 0 || messages.Count > 0 ? 1 : 0;
}

// Loads the song named by args[1]; reports on standard error when it cannot.
TSong* LoadSong(TDatabase& database, const std::vector<std::string>& args) {
  int64_t guid = 0;
  if (!ParseGUID(args[1], guid)) {
    std::fprintf(stderr, "halvyn-tool: %s is no GUID\n", args[1].c_str());
    return nullptr;
  }
  // A loader fills whatever row it is given; only a song row makes a song.
  TSong* song = database.GetKind(guid) == "TSong" ? TSong::Load(database, guid) : nullptr;
  if (!song)
    std::fprintf(stderr, "halvyn-tool: no song %s\n", args[1].c_str());
  return song;
}

int Lyrics(const std::vector<std::string>& args, TConsoleMessages&) {
  if (args.size() != 2)
    return Usage();
  if (!ExistingFile(args[0]))
    return 1;
  TToolLibrary library(args[0]);
  TRef<TSong> song(LoadSong(library.Database, args));
  if (!song)
    return 1;
  std::printf("%s\n", song->FormatLyrics().c_str());
  return 0;
}

int Steps(const std::vector<std::string>& args, TConsoleMessages&) {
  if (args.size() < 2)
    return Usage();
  TSettings settings;
  bool all = false;
  for (size_t i = 2; i < args.size(); ++i) {
    int64_t value = 0;
    if (args[i] == "--all")
      all = true;
    else if (args[i] == "--first-order-pos" && i + 1 < args.size() && ParseGUID(args[i + 1], value) &&
             value >= -1000 && value <= 1000)
      settings.FirstOrderPos = static_cast<int32_t>(value), ++i;
    else
      return Usage();
  }
  if (!ExistingFile(args[0]))
    return 1;
  TToolLibrary library(args[0], settings);
  TRef<TSong> song(LoadSong(library.Database, args));
  if (!song)
    return 1;
  TRef<TItemControl> control(new TItemControl(song.Get()));
  for (const std::string& step : ItemSteps(*control.Get(), all))
    std::printf("%s\n", step.c_str());
  return 0;
}

int Render(const std::vector<std::string>& args, TConsoleMessages& messages) {
  if (args.empty())
    return Usage();
  std::string item, state, out = "slide.png";
  int width = 1280, height = 720;
  for (size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size())
      return Usage();
    const std::string& option = args[i];
    const std::string& value = args[++i];
    if (option == "--item")
      item = value;
    else if (option == "--state")
      state = value;
    else if (option == "--out")
      out = value;
    else if (option == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 ||
          height > 8192)
        return Usage();
    } else
      return Usage();
  }
  if (item.empty())
    return Usage();
  if (!ExistingFile(args[0]))
    return 1;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "halvyn-tool: render needs a display for OpenGL; run it under xvfb-run\n");
    return 1;
  }
  int argc = 1;
  char name[] = "halvyn-tool";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);

  int status = 0;
  {
    TSystem system(args[0]);
    SetLogSink([](const std::string& line) { std::fprintf(stderr, "halvyn-tool: %s\n", line.c_str()); });
    // The library's default design, else the built-in one; the tool stores nothing.
    TTheme* design = TTheme::Load(*system.Database, system.Database->FindByName("Standarddesign", "TTheme"));
    system.Design.SetTarget(design ? design : TTheme::CreateDefaultDesign());
    TRef<TSong> song(LoadSong(*system.Database, {args[0], item}));
    if (!song)
      return 1;
    system.LiveView->SetItem(song.Get());
    if (!state.empty() && !system.LiveView->Current()->SetStateText(state)) {
      std::fprintf(stderr, "halvyn-tool: %s is no state text\n", state.c_str());
      return 1;
    }
    try {
      system.Renderer->RegisterOffscreenTarget(0, width, height, [&system] { system.LiveView->Draw(); });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "halvyn-tool: %s\n", e.what());
      return 1;
    }
    system.Renderer->RenderTarget(0);
    const QImage frame = system.Renderer->GetTarget(0)->Context()->ReadFrame();
    if (!frame.save(QString::fromStdString(out), "PNG")) {
      std::fprintf(stderr, "halvyn-tool: cannot write %s\n", out.c_str());
      status = 1;
    }
    system.LiveView->Clear();
  }
  DoneTextKit();
  return status != 0 || messages.Count > 0 ? 1 : 0;
}

int Import(const std::vector<std::string>& args, TConsoleMessages& messages) {
  std::vector<std::string> paths;
  bool dryRun = false, again = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--dry-run")
      dryRun = true;
    else if (args[i] == "--again")
      again = true;
    else
      paths.push_back(args[i]);
  }
  if (args.empty() || paths.empty())
    return Usage();
  if (!ExistingFile(args[0]))
    return 1;
  TToolLibrary library(args[0]);
  TSongImporter importer(library.Database);
  importer.DryRun = dryRun;
  importer.ImportDuplicates = again;
  const TImportSummary summary = importer.Run(paths);
  std::printf("%s\n", Replace(summary.Text(), "\r\n", "\n").c_str());
  return summary.Unreadable.empty() && messages.Count == 0 ? 0 : 1;
}

int Export(const std::vector<std::string>& args, TConsoleMessages& messages) {
  if (args.size() < 2)
    return Usage();
  std::vector<int64_t> guids;
  for (size_t i = 2; i < args.size(); ++i) {
    int64_t guid = 0;
    if (!ParseGUID(args[i], guid)) {
      std::fprintf(stderr, "halvyn-tool: %s is no GUID\n", args[i].c_str());
      return 1;
    }
    guids.push_back(guid);
  }
  if (!ExistingFile(args[0]))
    return 1;
  TToolLibrary library(args[0]);
  const TExportResult result = ExportSongs(library.Database, args[1], guids);
  std::printf("%s\n", Replace(result.Summary(args[1]), "\r\n", "\n").c_str());
  return result.Failures.empty() && messages.Count == 0 ? 0 : 1;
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
      {"check", Check},
      {"lyrics", Lyrics},
      {"steps", Steps},
      {"render", Render},
      {"import", Import},
      {"export", Export},
      {"bible", [](const std::vector<std::string>& a, TConsoleMessages&) { return BibleCommand(a); }},
      {"service", [](const std::vector<std::string>& a, TConsoleMessages&) {
         const int status = ServiceFileCommand(a);
         return status == 2 ? Usage() : status;
       }},
  };
  const auto it = commands.find(command);
  const int status = it == commands.end() ? Usage() : it->second(args, messages);
  SetMessageHandler(nullptr);
  SetLogSink({});
  return status;
}
