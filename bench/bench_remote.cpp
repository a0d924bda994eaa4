// The web remote control measured with the real windows and a real browser
// (Debian's chromium, headless) under an X display (xvfb-run):
//   BM_RemoteClickToOutputPixel   a click on "Vor" in the phone page until the
//                                 first changed pixel of the output window
//                                 (read back from the X server)
//   BM_StepWithTwentyStagePages   a step of the live view with 20 stage pages
//                                 connected, until the last of them shows it
//                                 (the pages stamp when they drew the state);
//                                 counters: processor time of the program per
//                                 step and per second while idle
// Without chromium the benchmarks report an error and skip.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "ChromiumDriver.h"
#include "app/USystem.h"
#include "content/USong.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmRemote.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double EpochMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The program with a song of 60 slides live, the remote control on, and a
// browser logged in on the phone page.
struct TRig {
  QTemporaryDir Dir;
  TQtMessageHandler Messages;
  std::unique_ptr<TOutputForm> Output;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TRemoteForm> Remote;
  test::TChromium Browser;
  QString Base, Phone;
  std::string Error;

  bool Start() {
    QDir::setCurrent(Dir.path());
    SetMessageHandler(&Messages);
    {
      TCachingDatabase db("DB.db");
      auto* song = new TSong;
      song->Name = "Messlied";
      song->SetOrder(0, "1");
      TAoS slides;
      for (int i = 0; i < 60; ++i)
        slides.push_back("Folie " + std::to_string(i + 1) + "\r\nmit einer zweiten Zeile");
      song->SetVerses(2, 0, slides);
      db.Save(song);
    }
    Output = std::make_unique<TOutputForm>();
    Form = std::make_unique<TMainForm>(Output.get());
    Form->show();
    Output->show();
    test::TChromium::Pump(1500);
    Form->SongList->setCurrentRow(0);
    Form->SelectSongs();
    Form->ToService();
    Form->SelectSongs();
    Form->ToView(Form->LiveviewList);
    Remote = std::make_unique<TRemoteForm>(Form.get());
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    TRemoteSettings settings;
    settings.Enabled = true;
    settings.Port = probe.serverPort();
    probe.close();
    settings.PasswordHash = HashRemotePassword("pw");
    if (!Remote->Apply(settings, Error))
      return false;
    if (!Browser.Start()) {
      Error = Browser.Error.toStdString();
      return false;
    }
    Base = "http://127.0.0.1:" + QString::number(settings.Port);
    Phone = Browser.Open(Base + "/");
    Browser.WaitFor(Phone, "!document.getElementById('login').classList.contains('hidden')");
    Browser.Eval(Phone, "document.getElementById('password').focus()");
    Browser.Type(Phone, "pw");
    Browser.Click(Phone, "#bLogin");
    if (!Browser.WaitFor(Phone, "!document.getElementById('app').classList.contains('hidden')")) {
      Error = "login failed";
      return false;
    }
    return true;
  }
  QImage OutputPixels() { return Output->screen()->grabWindow(Output->winId()).toImage(); }
  // Back to the first slide when the song's end comes near.
  void Rewind() {
    TItemControl* live = System->LiveView->Current();
    if (live && live->Verse >= 55) {
      std::string error;
      TRemoteCommand command;
      command.Kind = TRemoteCommandKind::Goto;
      command.Step = 0;
      Remote->Host.Command(command, error);
      test::TChromium::Pump(1200);
    }
  }
};

TRig* Rig() {
  static TRig* rig = [] {
    auto* r = new TRig;
    if (!r->Start())
      fprintf(stderr, "remote rig: %s\n", r->Error.c_str());
    return r;
  }();
  return rig;
}

void BM_RemoteClickToOutputPixel(benchmark::State& state) {
  TRig* rig = Rig();
  if (!rig->Error.empty()) {
    state.SkipWithError(rig->Error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rig->Rewind();
    test::TChromium::Pump(1100); // the previous transition has ended
    const QImage before = rig->OutputPixels();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rig->Browser.Click(rig->Phone, "#bNext");
    double ms = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      if (rig->OutputPixels() != before) {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    if (ms < 0) {
      state.SkipWithError("the output did not change");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_RemoteClickToOutputPixel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_StepWithTwentyStagePages(benchmark::State& state) {
  TRig* rig = Rig();
  if (!rig->Error.empty()) {
    state.SkipWithError(rig->Error.c_str());
    return;
  }
  std::vector<QString> pages;
  for (int i = 0; i < 20; ++i)
    pages.push_back(rig->Browser.Open(rig->Base + "/buehne"));
  for (const QString& page : pages)
    rig->Browser.WaitFor(page, "document.body.dataset.revision", 20000);
  if (rig->Remote->Server.Clients() < 20) {
    state.SkipWithError("not every stage page connected");
    return;
  }
  // Processor time of the program while the pages stay connected and nothing changes.
  double cpu = CpuSeconds();
  test::TChromium::Pump(5000);
  state.counters["idle_cpu_percent"] = (CpuSeconds() - cpu) / 5.0 * 100.0;

  double worst = 0, stepCpu = 0;
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig->Rewind();
    test::TChromium::Pump(1100);
    std::vector<QString> revisions;
    for (const QString& page : pages)
      revisions.push_back(rig->Browser.Eval(page, "document.body.dataset.revision").toString());
    state.ResumeTiming();
    cpu = CpuSeconds();
    const double start = EpochMs();
    System->LiveView->Move(+1, VerseStep);
    rig->Remote->Host.CheckForChange();
    // Wait until every page drew the new state, then take the latest stamp.
    double last = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      rig->Browser.WaitFor(pages[i], "document.body.dataset.revision !== '" + revisions[i] + "'", 3000);
      last = std::max(last, rig->Browser.Eval(pages[i], "Number(document.body.dataset.renderedAt)").toDouble());
    }
    stepCpu += CpuSeconds() - cpu;
    ++steps;
    worst = std::max(worst, last - start);
    state.SetIterationTime((last - start) / 1000.0);
  }
  state.counters["worst_ms"] = worst;
  state.counters["cpu_ms_per_step_incl_polling"] = stepCpu / std::max(steps, 1) * 1000.0;

  // Processor time while the live view steps twice a second (transitions
  // drawn in software included), with the 20 pages and then without them.
  auto stepping = [&] {
    test::TChromium::Pump(1500);
    const double before = CpuSeconds();
    for (int i = 0; i < 10; ++i) {
      rig->Rewind();
      System->LiveView->Move(+1, VerseStep);
      test::TChromium::Pump(500);
    }
    return (CpuSeconds() - before) / 5.0 * 100.0;
  };
  state.counters["cpu_percent_stepping_20_pages"] = stepping();
  for (const QString& page : pages)
    rig->Browser.Close(page);
  test::TChromium::Pump(1000);
  state.counters["clients_left"] = rig->Remote->Server.Clients();
  state.counters["cpu_percent_stepping_no_pages"] = stepping();
}
BENCHMARK(BM_StepWithTwentyStagePages)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
