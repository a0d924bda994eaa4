// Media as service entries, measured as the program runs them.
//
// BM_LiveVideo30s: a 30-second 1920 x 1080 H.264 clip with a stereo tone
// played live for its whole length on the event loop (its own 15 ms decode
// timer, sound through a sink that consumes at real time like a device)
// while a 640 x 360 offscreen target draws it every 32 ms like the live
// area. Reports the process's processor time (all threads, FFmpeg's included)
// as a share of one core, frames decoded, shown and dropped, and seconds of
// sound handed to the output.
//
// BM_PdfPageToTexture: one A4 page drawn by the PDF worker at 1920 x 1080
// and put into its texture (what a page costs before it can be shown), and
// BM_PdfPageRender: the drawing alone on this thread.
//
// Needs a display: run under xvfb-run. The clip is made by the ffmpeg command.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/UViewControl.h"
#include "content/UEnvironment.h"
#include "content/UMediaItem.h"
#include "content/UPdf.h"
#include "content/UVideo.h"
#include "content/UVideoPlayback.h"
#include "platform/AudioOutput.h"
#include "platform/GLContext.h"
#include "platform/PdfDocument.h"
#include "render/UGL.h"
#include "render/URenderer.h"

using namespace halvyn;

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A scratch media folder with the fixtures, made once per run.
struct TFixtures {
  std::filesystem::path Dir;
  bool Video = false;
  bool Pdf = false;
  TSettings Settings;
  TFixtures() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvyn-bench-XXXXXX").string();
    Dir = mkdtemp(pattern.data());
    Settings.MediaFolder = Dir.string() + "/";
    SetEnvironment(&Settings, nullptr, nullptr);
  }
  ~TFixtures() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
  void MakeVideo() {
    if (Video)
      return;
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=30 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -ac 2 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 -c:a aac '" +
        (Dir / "live.mp4").string() + "'";
    Video = std::system(command.c_str()) == 0;
  }
  void MakePdf() {
    if (Pdf)
      return;
    QPdfWriter writer(QString::fromStdString((Dir / "talk.pdf").string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 5), QColor(30, 60, 120));
    painter.drawText(QRect(0, writer.height() / 4, writer.width(), writer.height() / 2), Qt::AlignCenter,
                     "Predigt: Der gute Hirte\nJohannes 10, 11-18");
    for (int i = 0; i < 40; ++i)
      painter.drawEllipse(i * writer.width() / 40, writer.height() * 4 / 5, writer.width() / 50, writer.width() / 50);
    painter.end();
    Pdf = true;
  }
};

TFixtures& Fixtures() {
  static TFixtures fixtures;
  return fixtures;
}

// Consumes samples at real time, like a device, and counts them.
class TRealTimeSink : public TAudioSink {
public:
  explicit TRealTimeSink(int64_t& frames) : Frames(frames) {}
  bool Start(int rate, int) override {
    Rate = rate;
    Began = Now();
    return true;
  }
  int64_t Write(const int16_t*, int64_t frames) override {
    const int64_t take = std::min(frames, FreeFrames());
    Written += take;
    Frames += take;
    return take;
  }
  int64_t QueuedFrames() const override {
    return std::max<int64_t>(0, Written - static_cast<int64_t>((Now() - Began) * Rate));
  }
  int64_t FreeFrames() const override { return Rate / 5 - QueuedFrames(); }
  void Pause(bool) override {}
  void Stop() override {}
  int64_t& Frames;
  int64_t Written = 0;
  int Rate = 48000;
  double Began = 0;
};

void BM_LiveVideo30s(benchmark::State& state) {
  Fixtures().MakeVideo();
  if (!Fixtures().Video) {
    state.SkipWithError("could not make the clip: ffmpeg with libx264 is needed");
    return;
  }
  int64_t soundFrames = 0;
  const TAudioSinkFactory old =
      SetAudioSinkFactory([&soundFrames] { return std::make_unique<TRealTimeSink>(soundFrames); });
  for (auto _ : state) {
    auto* video = new TVideo;
    video->Name = "live.mp4";
    TReference control(new TItemControl(new TMediaItem(video)));
    auto* live = control.As<TItemControl>();
    TOpenGL renderer;
    SetRenderer(&renderer);
    renderer.RegisterOffscreenTarget(1, 640, 360, [live] {
      ApplyViewTransform(Fixtures().Settings);
      live->Draw(nullptr, nullptr, false, 10);
    });
    renderer.DrawEveryTick = false;
    SyncMediaPlayback(live, nullptr, nullptr, nullptr);
    TVideoPlayback* playback = PlaybackOf(live, false);
    if (!playback || !playback->Error.empty()) {
      state.SkipWithError("the clip does not play");
      SetRenderer(nullptr);
      break;
    }
    const double cpu = ProcessorSeconds();
    const double began = Now();
    QTimer frame;
    frame.setInterval(32);
    QObject::connect(&frame, &QTimer::timeout, [&renderer] { renderer.Frame(); });
    frame.start();
    QEventLoop loop;
    QTimer::singleShot(31000, &loop, &QEventLoop::quit);
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (playback->Ended)
        loop.quit();
    });
    watch.start();
    loop.exec();
    const double wall = Now() - began;
    const double used = ProcessorSeconds() - cpu;
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_one_core"] = 100 * used / wall;
    state.counters["frames_decoded"] = static_cast<double>(playback->DecodedFrames);
    state.counters["frames_shown"] = static_cast<double>(playback->UploadedFrames);
    state.counters["frames_dropped"] = static_cast<double>(playback->DroppedFrames);
    state.counters["sound_seconds"] = static_cast<double>(soundFrames) / TVideoPlayback::SAMPLE_RATE;
    state.counters["targets_drawn"] = static_cast<double>(renderer.TargetsDrawn);
    control.SetTarget(nullptr);
    SetRenderer(nullptr);
  }
  SetAudioSinkFactory(old);
}
BENCHMARK(BM_LiveVideo30s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_PdfPageToTexture(benchmark::State& state) {
  Fixtures().MakePdf();
  TRef<TPdf> pdf(new TPdf);
  pdf->Name = "talk.pdf";
  if (pdf->PageCount() != 1 || !TGLShareGroup::EnsureCurrent()) {
    state.SkipWithError("no PDF or no OpenGL context");
    return;
  }
  int height = 1080;
  for (auto _ : state) {
    // Another box each time, so the page is drawn again rather than found.
    height = height == 1080 ? 1081 : 1080;
    if (!pdf->WaitForPage(0, 1920, height, 10)) {
      state.SkipWithError("the page was not drawn");
      break;
    }
    glFinish();
  }
}
BENCHMARK(BM_PdfPageToTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PdfPageRender(benchmark::State& state) {
  Fixtures().MakePdf();
  std::ifstream in(Fixtures().Dir / "talk.pdf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TPdfDocument document(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  for (auto _ : state)
    benchmark::DoNotOptimize(document.Render(0, 1920, 1080));
}
BENCHMARK(BM_PdfPageRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
