// Service files and the recovery file: saving and opening a service of 30
// entries whose designs use 10 pictures (about 300 KB each) and a 50 MB
// video, and writing the recovery file after one live step, which happens on
// the user interface thread (the target is below 2 ms).
//
// Opening goes into a fresh, empty library each time, so every row and media
// file is really added. Files live in the system's temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/UServiceFile.h"
#include "app/UServiceSession.h"
#include "app/USystem.h"
#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

using namespace halvyn;
namespace fs = std::filesystem;

namespace {

class TSilent : public TMessageHandler {
public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

fs::path Scratch() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / ("halvyn-bench-service-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return path;
}

void WriteRandom(const fs::path& path, size_t size, unsigned seed) {
  std::vector<char> bytes(size);
  std::mt19937 random(seed);
  for (char& b : bytes)
    b = static_cast<char>(random());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The library in Scratch()/source with the service file Scratch()/s.gdablauf.
struct TSource {
  TSource() {
    SetMessageHandler(&Silent);
    SetLogSink([](const std::string&) {});
    const fs::path dir = Scratch() / "source";
    fs::remove_all(dir);
    fs::create_directories(dir / "Media");
    Settings.MediaFolder = (dir / "Media").string() + "/";
    Database = std::make_unique<TCachingDatabase>((dir / "DB.db").string());
    SetEnvironment(&Settings, Database.get(), nullptr);
    std::vector<TTheme*> designs;
    for (int i = 0; i < 10; ++i) {
      const std::string name = "Bild" + std::to_string(i) + ".jpg";
      WriteRandom(dir / "Media" / name, 300 * 1024, static_cast<unsigned>(i));
      auto* picture = new TPicture;
      picture->Name = name;
      auto* design = new TTheme;
      design->Name = "Design " + std::to_string(i);
      design->SetBackground(picture);
      Database->Save(picture);
      Database->Save(design);
      designs.push_back(design);
    }
    WriteRandom(dir / "Media" / "Film.mp4", 50 * 1024 * 1024, 99);
    auto* video = new TVideo;
    video->Name = "Film.mp4";
    auto* videoDesign = new TTheme;
    videoDesign->Name = "Videodesign";
    videoDesign->SetBackground(video);
    Database->Save(video);
    Database->Save(videoDesign);
    Service.Set(new TService);
    for (int i = 0; i < 30; ++i) {
      auto* song = new TSong;
      song->Name = "Lied " + std::to_string(i);
      song->SetOrder(0, "1 2 1");
      song->SetVerses(2, 0, {"Strophe eins, erste Folie", "zweite Folie"});
      song->SetVerses(3, 0, {"Strophe zwei"});
      song->SetDesign(i % 3 == 0 ? videoDesign : designs[static_cast<size_t>(i) % designs.size()]);
      Database->Save(song);
      Service->AddItem(song);
    }
  }
  ~TSource() {
    Service.Set(nullptr);
    Database.reset();
    SetEnvironment(nullptr, nullptr, nullptr);
  }
  TSilent Silent;
  TSettings Settings;
  std::unique_ptr<TCachingDatabase> Database;
  TRef<TService> Service;
};

void BM_SaveService(benchmark::State& state) {
  TSource source;
  const std::string file = (Scratch() / "s.gdablauf").string();
  for (auto _ : state) {
    std::string message;
    if (!SaveServiceFile(file, *source.Service.Get(), *source.Database, message))
      state.SkipWithError(message.c_str());
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_OpenServiceIntoAnEmptyLibrary(benchmark::State& state) {
  TSource source;
  const std::string file = (Scratch() / "s.gdablauf").string();
  std::string message;
  SaveServiceFile(file, *source.Service.Get(), *source.Database, message);
  const fs::path dir = Scratch() / "target";
  TSettings settings;
  settings.MediaFolder = (dir / "Media").string() + "/";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir / "Media");
    auto library = std::make_unique<TCachingDatabase>((dir / "DB.db").string());
    SetEnvironment(&settings, library.get(), nullptr);
    state.ResumeTiming();
    TService* service = OpenServiceFile(file, *library, AskTakeNewer, message);
    if (!service || service->Count() != 30)
      state.SkipWithError(message.c_str());
    state.PauseTiming();
    TRef<TService> hold(service);
    hold.Set(nullptr);
    library.reset();
    state.ResumeTiming();
  }
  SetEnvironment(&source.Settings, source.Database.get(), nullptr);
}

// One live step, then what the user interface thread does for it: capture
// the service and the live position, and replace the recovery file.
void BM_RecoveryWriteAfterAStep(benchmark::State& state) {
  SetLogSink([](const std::string&) {});
  const fs::path dir = Scratch() / "recovery";
  fs::remove_all(dir);
  fs::create_directories(dir);
  TSystem system((dir / "DB.db").string());
  system.Start();
  auto* service = system.Service.As<TService>();
  for (int i = 0; i < 30; ++i) {
    auto* song = new TSong;
    song->Name = "Lied " + std::to_string(i);
    song->SetOrder(0, "1 2 1 2 1 2 1 2");
    song->SetVerses(2, 0, {"a", "b", "c"});
    song->SetVerses(3, 0, {"d"});
    system.Database->Save(song);
    service->AddItem(song);
  }
  system.LiveView->SetControl(service->Control(15)->Copy());
  TServiceSession session;
  TRecoveryWriter writer(RecoveryPathFor(system.Database->FileName()), true);
  const bool writeFile = state.range(0) != 0;
  int direction = +1;
  for (auto _ : state) {
    if (!system.LiveView->Move(direction, VerseStep))
      direction = -direction, system.LiveView->Move(direction, VerseStep);
    if (writeFile) {
      if (!writer.Update(system, session))
        state.SkipWithError("nothing written after a step");
    } else {
      benchmark::DoNotOptimize(RecoveryText(CaptureRecovery(system, session)));
    }
  }
  writer.Remove();
}

BENCHMARK(BM_SaveService)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenServiceIntoAnEmptyLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);
// Argument 0: the step and the capture only; 1: also handing the text to the
// writer thread, as the program does (the file is replaced there).
BENCHMARK(BM_RecoveryWriteAfterAStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Scratch(), ignored);
  return 0;
}
