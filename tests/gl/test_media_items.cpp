// Media as service entries, drawn through the views' transform into an
// offscreen target: pictures keep their proportions on black, a live video
// plays with its sound reaching the audio output while the preview stands,
// and a PDF steps page by page with its pages drawn in the background.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "../unit/VideoTestSupport.h"
#include "GLTestSupport.h"
#include "app/UViewControl.h"
#include "content/UMediaItem.h"
#include "content/UPdf.h"
#include "content/USong.h"
#include "content/UVideo.h"
#include "content/UVideoPlayback.h"
#include "platform/AudioOutput.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// Runs a local Qt event loop for the given time, so that timers and queued work such as video
// playback go on while the test waits. The single-shot timer quits the loop.
void RunEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Reads wall time in seconds from the steady clock. Only differences of these values are used, so
// the clock's epoch does not matter.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An output that plays at real time into nothing: it holds up to Capacity
// sample frames and counts every frame it was given.
class TCountingSink : public TAudioSink {
public:
  // The counts live in the fixture rather than in the sink, so the test can read what reached the
  // output while the factory makes the sinks themselves.
  struct TCounts {
    int64_t Frames = 0;
    int Starts = 0;
    int Rate = 0;
  };
  explicit TCountingSink(TCounts& counts) : Counts(counts) {}
  // Records the rate and the moment of starting, from which QueuedFrames works out how much has
  // been played. The channel count is not needed because frames, not samples, are counted.
  bool Start(int samplesPerSecond, int channels) override {
    ++Counts.Starts;
    Counts.Rate = samplesPerSecond;
    Began = Seconds();
    return true;
  }
  // Takes only as many frames as there is room for, as a real output would. With a capacity of
  // 9600 and 9000 queued, a write of 1024 takes 600, and the caller must offer the remaining 424
  // again.
  int64_t Write(const int16_t*, int64_t frames) override {
    const int64_t take = std::min(frames, FreeFrames());
    Written += take;
    Counts.Frames += take;
    return take;
  }
  // Gives the frames written minus the frames played at real time since Began, never below zero.
  // At 48000 Hz, 0.1 s after starting with 9600 written, 4800 are still queued. While paused, the
  // played count stays at PlayedAtPause.
  int64_t QueuedFrames() const override {
    const double played = Paused ? PlayedAtPause : (Seconds() - Began) * Counts.Rate;
    return std::max<int64_t>(0, Written - static_cast<int64_t>(played));
  }
  int64_t FreeFrames() const override { return Capacity - QueuedFrames(); }
  // Pausing freezes the played count. Resuming moves Began back so that playing continues from
  // that count: 4800 frames played at 48000 Hz puts Began 0.1 s before now. A call with the state
  // it already has changes nothing.
  void Pause(bool paused) override {
    if (paused && !Paused)
      PlayedAtPause = (Seconds() - Began) * Counts.Rate;
    if (!paused && Paused)
      Began = Seconds() - PlayedAtPause / Counts.Rate;
    Paused = paused;
  }
  void Stop() override {}

  TCounts& Counts;
  int64_t Written = 0;
  int64_t Capacity = 9600; // 0.2 s at 48 kHz
  double Began = 0;
  double PlayedAtPause = 0;
  bool Paused = false;
};

// Every test here needs an OpenGL share group, and SetUp fails the test at once without one. The
// audio sink factory is swapped for counting sinks, and TearDown puts the previous factory back so
// that later tests get it.
class MediaItems : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(TGLShareGroup::Available());
    Env.Settings.MediaFolder = Env.Dir.Path.string() + "/";
    OldFactory = SetAudioSinkFactory([this] { return std::make_unique<TCountingSink>(Counts); });
  }
  void TearDown() override { SetAudioSinkFactory(OldFactory); }

  // A control for a new media item of the medium, at its start.
  TItemControl* ControlFor(TMedia* medium) {
    // Items keeps each control's reference until the fixture goes away. Controls therefore stay
    // alive across several renders and can be found again through Items.back().
    Items.push_back(std::make_unique<TReference>(new TItemControl(new TMediaItem(medium))));
    return Items.back()->As<TItemControl>();
  }
  // The control drawn as the views draw it into a target of that size.
  QImage Render(TItemControl* control, int width, int height) {
    // Each call makes a fresh offscreen target. The lambda captures control by reference and runs
    // only inside Frame, while both are still alive. The colour is set to white so that colour
    // left over from earlier drawing does not tint the medium.
    TOffscreenTarget target(width, height, [&] {
      ApplyViewTransform(Env.Settings);
      glColor4f(1, 1, 1, 1);
      control->Draw(nullptr, nullptr, false, 10);
    });
    return target.Frame();
  }

  TContentFixture Env;
  TCountingSink::TCounts Counts;
  TAudioSinkFactory OldFactory;
  std::vector<std::unique_ptr<TReference>> Items;
};

// Each channel must be below 16, which leaves room for filtering and compression noise.
bool IsBlack(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() < 16 && c.green() < 16 && c.blue() < 16;
}
// Red needs a strong red channel and weak green and blue, with some tolerance for filtering near
// the edges.
bool IsRed(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() > 200 && c.green() < 40 && c.blue() < 40;
}

} // namespace

TEST_F(MediaItems, PicturesKeepTheirProportionsOnBlack) {
  struct TCase {
    int PictureWidth, PictureHeight;
    int TargetWidth, TargetHeight;
  };
  // Portrait and square on 16:9 get bars left and right; a panorama gets
  // bars above and below; 16:9 on 16:9 fills the target.
  for (const TCase c : {TCase{90, 160, 320, 180}, TCase{100, 100, 320, 180}, TCase{400, 100, 320, 180},
                        TCase{160, 90, 320, 180}}) {
    // Each case saves its own file, named after the picture width, so the four cases never share a
    // picture.
    SCOPED_TRACE(std::to_string(c.PictureWidth) + "x" + std::to_string(c.PictureHeight));
    QImage red(c.PictureWidth, c.PictureHeight, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string name = "p" + std::to_string(c.PictureWidth) + ".png";
    ASSERT_TRUE(red.save(QString::fromStdString(Env.Dir.File(name))));
    TRef<TPicture> picture(new TPicture);
    picture->Name = name;
    const QImage frame = Render(ControlFor(picture.Get()), c.TargetWidth, c.TargetHeight);

    // The expected picture rectangle in pixels.
    const double scale = std::min(static_cast<double>(c.TargetWidth) / c.PictureWidth,
                                  static_cast<double>(c.TargetHeight) / c.PictureHeight);
    // For 90x160 on 320x180, the scale is min(3.56, 1.125) = 1.125, giving w 101.25, h 180, left
    // 109.375 and top 0. For 400x100 on 320x180, the scale is 0.8, giving w 320, h 80, left 0 and
    // top 50.
    const double w = c.PictureWidth * scale, h = c.PictureHeight * scale;
    const double left = (c.TargetWidth - w) / 2, top = (c.TargetHeight - h) / 2;
    const int cx = c.TargetWidth / 2, cy = c.TargetHeight / 2;
    EXPECT_TRUE(IsRed(frame, cx, cy));
    // The probes sit 3 pixels inside the left and top edges and 4 inside the right and bottom
    // ones, because left + w and top + h are the first pixels past the picture. This keeps them
    // clear of filtered border pixels.
    EXPECT_TRUE(IsRed(frame, static_cast<int>(left + 3), cy)) << "left edge of the picture";
    EXPECT_TRUE(IsRed(frame, static_cast<int>(left + w - 4), cy)) << "right edge";
    EXPECT_TRUE(IsRed(frame, cx, static_cast<int>(top + 3))) << "top edge";
    EXPECT_TRUE(IsRed(frame, cx, static_cast<int>(top + h - 4))) << "bottom edge";
    // Bars are checked only when they are at least 4 pixels wide. For 160x90 on 320x180, left and
    // top are both 0, so neither check runs.
    if (left >= 4) {
      EXPECT_TRUE(IsBlack(frame, static_cast<int>(left - 3), cy)) << "bar on the left";
      EXPECT_TRUE(IsBlack(frame, static_cast<int>(left + w + 2), cy)) << "bar on the right";
    }
    if (top >= 4) {
      EXPECT_TRUE(IsBlack(frame, cx, static_cast<int>(top - 3))) << "bar above";
      EXPECT_TRUE(IsBlack(frame, cx, static_cast<int>(top + h + 2))) << "bar below";
    }
    // The step list's picture has the picture's proportions too.
    const QImage step = dynamic_cast<TMediaItem*>(Items.back()->As<TItemControl>()->GetItem())->StepPicture(1, 120, 90);
    ASSERT_FALSE(step.isNull());
    EXPECT_NEAR(static_cast<double>(step.width()) / step.height(),
                static_cast<double>(c.PictureWidth) / c.PictureHeight, 0.05);
    EXPECT_TRUE(step.width() == 120 || step.height() == 90);
  }
}

TEST_F(MediaItems, AMissingPictureIsABlackStepWithOneGermanLogLine) {
  TRef<TPicture> picture(new TPicture);
  picture->Name = "gone.png";
  TItemControl* control = ControlFor(picture.Get());
  // The missing picture is drawn three times, but it must be reported only once rather than on
  // every draw.
  for (int i = 0; i < 3; ++i) {
    const QImage frame = Render(control, 64, 36);
    EXPECT_TRUE(IsBlack(frame, 32, 18));
  }
  ASSERT_EQ(Env.LogLines.Lines.size(), 1u);
  EXPECT_NE(Env.LogLines.Lines[0].find("Die Bilddatei \"gone.png\" fehlt"), std::string::npos);
}

// A two-second video, red for its first second then blue, with a 440 Hz tone
// (or without sound).
class VideoItems : public MediaItems {
protected:
  void SetUp() override {
    HALVYN_REQUIRE_FFMPEG();
    MediaItems::SetUp();
  }
  // Builds two colour sources of `seconds` each, 64x36 at 25 frames per second, and concatenates
  // them into [v]. With sound, a sine tone as long as both is input 2 and is mapped as AAC audio.
  // -g 10 puts a keyframe every 10 frames. With the default of 1 s, the clip lasts 2 s and holds
  // 50 frames.
  TItemControl* MakeVideo(const std::string& name, bool sound, double seconds = 1) {
    const std::string colours = "-f lavfi -i color=s=64x36:r=25:d=" + std::to_string(seconds) +
                                ":c=red -f lavfi -i color=s=64x36:r=25:d=" + std::to_string(seconds) + ":c=blue ";
    const std::string tone = sound ? "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                                         std::to_string(2 * seconds) + " "
                                   : "";
    const std::string map = sound ? "-map '[v]' -map 2:a -c:a aac " : "-map '[v]' ";
    // A failed MakeMedia is recorded as a failure, but the test goes on and still gets a control.
    EXPECT_FALSE(MakeMedia(Env.Dir, name,
                           colours + tone + "-filter_complex '[0][1]concat=n=2:v=1[v]' " + map +
                               "-c:v mpeg4 -q:v 4 -g 10")
                     .empty());
    TRef<TVideo> video(new TVideo);
    video->Name = name;
    return ControlFor(video.Get());
  }
};

TEST_F(VideoItems, LiveVideoPlaysItsFramesAndItsSoundReachesTheOutput) {
  TItemControl* live = MakeVideo("clip.mp4", true);
  // The preview is a second control on the same medium, so both views share one video file.
  TItemControl* preview = ControlFor(dynamic_cast<TMediaItem*>(live->GetItem())->Medium());
  SyncMediaPlayback(live, nullptr, preview, nullptr);
  TVideoPlayback* playing = PlaybackOf(live, false);
  TVideoPlayback* standing = PlaybackOf(preview, false);
  ASSERT_NE(playing, nullptr);
  ASSERT_NE(standing, nullptr);
  // Both controls have playbacks, but they must be distinct objects.
  ASSERT_NE(playing, standing) << "each view has its own playback";
  ASSERT_TRUE(playing->Error.empty()) << playing->Error;
  EXPECT_TRUE(playing->HasAudio);
  EXPECT_TRUE(playing->IsPlaying());
  EXPECT_TRUE(playing->HasSound());
  EXPECT_FALSE(standing->IsPlaying());
  EXPECT_FALSE(standing->HasSound());
  EXPECT_TRUE(IsRed(Render(live, 64, 36), 32, 18)) << "starts at its first frame";

  QElapsedTimer clock;
  clock.start();
  // Waits 1.4 s, which passes the change from red to blue at 1 s.
  RunEventLoop(1400);
  // Measures the time that actually passed instead of assuming 1.4 s, because the event loop may
  // run longer.
  const double elapsed = clock.elapsed() / 1000.0;
  // At 25 frames per second, the first second has 25 frames. More than that decoded means frames
  // of the blue second were reached.
  EXPECT_GT(playing->DecodedFrames, 25) << "the second second's frames were decoded";
  const QImage later = Render(live, 64, 36);
  const QColor c = later.pixelColor(32, 18);
  EXPECT_GT(c.blue(), 200) << "the frame advanced to the blue second";
  EXPECT_LT(c.red(), 60);
  EXPECT_TRUE(IsRed(Render(preview, 64, 36), 32, 18)) << "the preview stands on the first frame";

  // The sound: about as many sample frames as have been played, plus what
  // the output holds; nothing for the silent preview.
  EXPECT_EQ(Counts.Starts, 1);
  EXPECT_EQ(Counts.Rate, TVideoPlayback::SAMPLE_RATE);
  // Turns the frame count into seconds. The sink accepts at most Capacity frames beyond what real
  // time has played, so the count cannot run far ahead of the picture. A shortfall means the sound
  // fell behind.
  const double heard = static_cast<double>(Counts.Frames) / TVideoPlayback::SAMPLE_RATE;
  EXPECT_GT(heard, elapsed - 0.25) << "the sound kept up with the picture";
  EXPECT_LT(heard, elapsed + 0.25);
}

TEST_F(VideoItems, PageDownPausesAndPlaysAndTheEndStopsOrLoops) {
  // Each colour lasts 0.3 s, so the clip ends after 0.6 s and has no audio stream.
  TItemControl* live = MakeVideo("short.mp4", false, 0.3);
  auto* item = dynamic_cast<TMediaItem*>(live->GetItem());
  SyncMediaPlayback(live, nullptr, nullptr, nullptr);
  TVideoPlayback* playback = PlaybackOf(live, false);
  ASSERT_NE(playback, nullptr);
  EXPECT_FALSE(playback->HasAudio);
  EXPECT_TRUE(playback->IsPlaying()) << "a video without sound plays silently";

  // The first step forward pauses playback.
  EXPECT_TRUE(item->StepInView(*live, +1, true));
  EXPECT_FALSE(playback->IsPlaying());
  // The time is compared exactly after 150 ms, so a paused clock must not move at all.
  const double held = playback->CurrentTime();
  RunEventLoop(150);
  EXPECT_DOUBLE_EQ(playback->CurrentTime(), held) << "paused, the clock stands";
  EXPECT_TRUE(item->StepInView(*live, +1, true));
  EXPECT_TRUE(playback->IsPlaying());

  RunEventLoop(900); // past the end of 0.6 s
  EXPECT_TRUE(playback->Ended);
  EXPECT_FALSE(playback->IsPlaying());
  // A video without sound never starts the audio output, so no frames are counted.
  EXPECT_EQ(Counts.Frames, 0);

  // Looping: the same item, started again, is still playing long after its end.
  item->Loop = true;
  playback->Loop = true;
  // Starting again after the end must clear Ended. After a further second, far past 0.6 s, a
  // looping playback is still going.
  playback->SetPlaying(true);
  EXPECT_FALSE(playback->Ended);
  RunEventLoop(1000);
  EXPECT_TRUE(playback->IsPlaying());
  EXPECT_FALSE(playback->Ended);
}

TEST_F(VideoItems, AMissingOrBrokenVideoIsABlackStepAndALogLine) {
  // The text stands in for a file that exists but is not a video, next to one that does not exist
  // at all.
  std::ofstream(Env.Dir.File("broken.mp4")) << "this is no video";
  for (const std::string name : {"missing.mp4", "broken.mp4"}) {
    SCOPED_TRACE(name);
    // The log is cleared for each name, so each case must produce exactly its own single line.
    Env.LogLines.Lines.clear();
    TRef<TVideo> video(new TVideo);
    video->Name = name;
    TItemControl* control = ControlFor(video.Get());
    SyncMediaPlayback(control, nullptr, nullptr, nullptr);
    TVideoPlayback* playback = PlaybackOf(control, false);
    ASSERT_NE(playback, nullptr);
    EXPECT_FALSE(playback->Error.empty());
    EXPECT_FALSE(playback->IsPlaying());
    // The video is drawn twice, but it is reported only once.
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(IsBlack(Render(control, 64, 36), 32, 18));
    ASSERT_EQ(Env.LogLines.Lines.size(), 1u);
    EXPECT_NE(Env.LogLines.Lines[0].find(name), std::string::npos);
  }
}

namespace {
// A PDF of pages in the given colours, A4 landscape, each with its number.
void WritePdf(const std::string& path, const std::vector<QColor>& colours) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  // With zero margins, the fill covers the whole page.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  for (size_t i = 0; i < colours.size(); ++i) {
    // The writer already has a first page, so a new page is started only before the second and
    // later ones.
    if (i > 0)
      writer.newPage();
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colours[i]);
  }
}
} // namespace

TEST_F(MediaItems, APdfIsOneStepPerPageDrawnInTheBackground) {
  WritePdf(Env.Dir.File("talk.pdf"), {Qt::red, Qt::green, Qt::blue});
  TRef<TPdf> pdf(new TPdf);
  pdf->Name = "talk.pdf";
  TItemControl* control = ControlFor(pdf.Get());
  EXPECT_EQ(pdf->PageCount(), 3);
  // The file gives three steps, one per page, differing only in the page number.
  EXPECT_EQ(ItemSteps(*control, false), (TAoS{"0|1|0|0|0", "0|2|0|0|0", "0|3|0|0|0"}));
  EXPECT_EQ(control->OrderPos, 1);
  // The control starts on position 1, so a step back fails and leaves it there.
  EXPECT_FALSE(control->Move(-1, VerseStep)) << "nothing before the first page";
  ASSERT_TRUE(control->Move(+1, VerseStep));
  EXPECT_EQ(control->OrderPos, 2);

  // The page asked for is drawn by the worker; once it is there the output
  // shows it fitted: A4 landscape (1.414) on 16:9 has bars left and right.
  ASSERT_TRUE(pdf->WaitForPage(1, 1920, 1080, 10));
  // At 320x180, A4 landscape at 1.414 fills the height of 180 and is about 254.6 wide. That puts
  // its left edge near x 32.7, so x 10 falls in the bar and y 2 falls on the page. WaitForPage
  // numbers pages from 0, so page 1 is the green second page.
  const QImage frame = Render(control, 320, 180);
  const QColor middle = frame.pixelColor(160, 90);
  EXPECT_GT(middle.green(), 200);
  EXPECT_LT(middle.red(), 60);
  EXPECT_TRUE(IsBlack(frame, 10, 90)) << "bar left of the page";
  EXPECT_FALSE(IsBlack(frame, 160, 2)) << "the page is as high as the output";

  // Drawing a page asks for the next ones ahead, so a step finds them ready.
  ASSERT_TRUE(pdf->WaitForPage(2, 1920, 1080, 10));

  // The step list's picture of a page.
  auto* item = dynamic_cast<TMediaItem*>(control->GetItem());
  // Steps count from 1, so step 3 is the blue third page.
  const QImage thumbnail = item->StepPicture(3, 120, 90);
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_LE(thumbnail.width(), 120);
  EXPECT_GT(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2).blue(), 200);
  EXPECT_EQ(item->StepCaption(3), "Seite 3 von 3");
}

TEST_F(MediaItems, AnUnreadablePdfIsOneBlackStepWithAMessage) {
  std::ofstream(Env.Dir.File("bad.pdf")) << "%PDF-1.4 nothing else";
  TRef<TPdf> pdf(new TPdf);
  pdf->Name = "bad.pdf";
  TItemControl* control = ControlFor(pdf.Get());
  // An unreadable file still yields one step, so the item can be shown as black.
  EXPECT_EQ(ItemSteps(*control, false), TAoS{"0|1|0|0|0"});
  EXPECT_TRUE(IsBlack(Render(control, 64, 36), 32, 18));
  // Drawing the item must not report the problem again.
  ASSERT_EQ(Env.LogLines.Lines.size(), 1u) << "said once";
  EXPECT_EQ(Env.LogLines.Lines[0], "Die Datei \"bad.pdf\" ist keine lesbare PDF-Datei.");
}

namespace {
// A one-page PDF written by hand that says it is encrypted: its check value
// matches no password, so it opens only as a locked document.
std::string LockedPdf() {
  // Objects 1 to 4 are the catalog, the page tree, the single page and the encryption dictionary.
  // The trailer names object 4 under /Encrypt.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] >>",
      "<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, 'A') + "> /U <" + std::string(64, 'B') +
          "> /P -4 >>"};
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  // Each object is numbered i + 1, and its byte offset is recorded before it is written, for the
  // cross-reference table.
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The table starts with the free entry for object 0, followed by one entry per object. Each
  // entry is 20 bytes: a ten-digit offset, generation 00000, n, and a space before the newline.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  // /Size 5 counts the objects plus the free entry 0. startxref gives the byte offset of the xref
  // keyword.
  out += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
         "<0123456789ABCDEF0123456789ABCDEF>] >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}
} // namespace

TEST_F(MediaItems, APdfWithAPasswordIsOneBlackStepWithAMessage) {
  std::ofstream(Env.Dir.File("secret.pdf"), std::ios::binary) << LockedPdf();
  TRef<TPdf> pdf(new TPdf);
  pdf->Name = "secret.pdf";
  TItemControl* control = ControlFor(pdf.Get());
  // No page can be read, but the item still has one step.
  EXPECT_EQ(pdf->PageCount(), 0);
  EXPECT_EQ(ItemSteps(*control, false), TAoS{"0|1|0|0|0"});
  EXPECT_TRUE(IsBlack(Render(control, 64, 36), 32, 18));
  ASSERT_EQ(Env.LogLines.Lines.size(), 1u);
  EXPECT_EQ(Env.LogLines.Lines[0],
            "Die PDF-Datei \"secret.pdf\" ist mit einem Kennwort geschützt; ihre Seiten werden übersprungen.");
}
