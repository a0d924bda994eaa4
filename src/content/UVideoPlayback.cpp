#include "content/UVideoPlayback.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/AudioOutput.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "platform/VideoDecoder.h"
#include "render/UGL.h"
#include "render/UHelpers.h"
#include "render/URenderer.h"

namespace halvyn {

namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Packages read in one go at most: a file whose video never decodes must not
// make one tick read the whole file.
constexpr int MAX_READS_PER_CALL = 400;
// Video packages kept waiting at most while sound is read ahead.
constexpr size_t MAX_VIDEO_QUEUE = 600;

} // namespace

// The file is read straight from disk, not held in memory: a video may be
// gigabytes long.
struct TVideoPlayback::TFile {
  std::FILE* Handle = nullptr;
  ~TFile() {
    if (Handle)
      std::fclose(Handle);
  }
};

TVideoPlayback::TVideoPlayback(const std::string& path) : FPath(path) {
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(TICK_MS);
  FTimer->setTimerType(Qt::PreciseTimer);
  // An exception must not cross the event loop; a failing tick stops playback.
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
    try {
      Tick();
    } catch (const std::exception& e) {
      Log("Video " + FPath + ": " + e.what());
      SetPlaying(false);
    }
  });
  Open();
}

TVideoPlayback::~TVideoPlayback() = default;

void TVideoPlayback::Open() {
  const std::string name = std::filesystem::path(FPath).filename().string();
  FFile = std::make_unique<TFile>();
  FFile->Handle = std::fopen(FPath.c_str(), "rb");
  if (!FFile->Handle) {
    Error = "Die Videodatei \"" + name + "\" fehlt im Medienordner oder kann nicht gelesen werden.";
    CloseFile();
    return;
  }
  FInstance = std::make_unique<TVideoInstance>();
  TFile* file = FFile.get();
  auto read = [file](uint8_t* buffer, int64_t count) -> int64_t {
    if (count <= 0)
      return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), file->Handle);
    if (got == 0 && std::ferror(file->Handle))
      return -1;
    return static_cast<int64_t>(got);
  };
  auto seek = [file](int64_t offset, int whence) -> int64_t {
    const int origin = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (origin < 0 || fseeko(file->Handle, static_cast<off_t>(offset), origin) != 0)
      return -1;
    return static_cast<int64_t>(ftello(file->Handle));
  };
  if (!FInstance->Open(read, seek)) {
    Error = "Die Datei \"" + name + "\" ist kein lesbares Video.";
    CloseFile();
    return;
  }
  for (int i = 0; i < FInstance->StreamCount(); ++i) {
    TVideoStreamInfo info;
    if (!FInstance->GetStreamInfo(i, info))
      continue;
    if (info.StreamType == STREAM_TYPE_VIDEO && !FVideo)
      FVideo = FInstance->CreateDecoder(i);
    else if (info.StreamType == STREAM_TYPE_AUDIO && !FAudio)
      FAudio = FInstance->CreateDecoder(i);
  }
  if (!FVideo) {
    Error = "Die Datei \"" + name + "\" enthält kein Bild, das gezeigt werden kann.";
    CloseFile();
    return;
  }
  if (FAudio) {
    FAudio->SetSampleFormat(SAMPLE_RATE, CHANNELS);
    HasAudio = true;
  }
  Width = FVideo->Width();
  Height = FVideo->Height();
  if (FVideo->Info().FrameDuration > 0)
    FrameDuration = FVideo->Info().FrameDuration;
  Duration = static_cast<double>(FInstance->DurationMs()) / 1000.0;
  FTextureSize = NextPow2(Max(Width, Height));
  // The first frame at once: the preview shows it, and going live starts from it.
  Seek(0);
}

void TVideoPlayback::CloseFile() {
  FVideoQueue.clear();
  FVideo.reset();
  FAudio.reset();
  FInstance.reset();
  FFile.reset();
}

double TVideoPlayback::CurrentTime() const {
  return FPlaying ? FPosition + (SteadySeconds() - FStart) : FPosition;
}

void TVideoPlayback::SetPlaying(bool on) {
  if (!FInstance)
    on = false;
  if (on == FPlaying)
    return;
  if (on && Ended)
    Seek(0); // a video that ran out starts again
  FPosition = CurrentTime();
  FStart = SteadySeconds();
  FPlaying = on;
  if (FSink)
    FSink->Pause(!on);
  if (on && QAbstractEventDispatcher::instance(FTimer->thread()))
    FTimer->start();
  else
    FTimer->stop();
  RequestRedraw();
}

void TVideoPlayback::SetLive(bool on) {
  if (on == FLive)
    return;
  FLive = on;
  if (on) {
    SetSound(true);
    SetPlaying(true);
  } else {
    SetPlaying(false);
    SetSound(false);
  }
}

void TVideoPlayback::SetSound(bool on) {
  FSound = on && FAudio != nullptr;
  if (!FSound) {
    if (FSink)
      FSink->Stop();
    FSink.reset();
    FSinkOpen = false;
    FSamples.clear();
    FSamplesStart = -1;
  }
}

void TVideoPlayback::Seek(double seconds) {
  if (!FInstance || !FVideo)
    return;
  if (!(seconds >= 0))
    seconds = 0;
  if (Duration > 0 && seconds > Duration)
    seconds = Duration;
  FVideo->Seek(static_cast<int64_t>(seconds * 1000));
  FVideoQueue.clear();
  FSamples.clear();
  FSamplesStart = -1;
  FAtEnd = false;
  Ended = false;
  // Sound queued for the old position must not be heard at the new one.
  if (FSink)
    FSink->Stop();
  FSink.reset();
  FSinkOpen = false;
  FPosition = seconds;
  FStart = SteadySeconds();
  // The frame at the target, even when the clock stands. The frames decoded
  // on the way from the key frame were never meant to be shown: not dropped.
  const int64_t dropped = DroppedFrames;
  FNeedFrame = true;
  DecodeVideoTo(seconds, true);
  DroppedFrames = dropped;
  RequestRedraw();
}

bool TVideoPlayback::ReadOne() {
  if (FAtEnd || !FInstance)
    return false;
  std::unique_ptr<TVideoPackage> package = FInstance->ReadPackage();
  if (!package) {
    FAtEnd = true;
    return false;
  }
  const int stream = package->StreamIndex();
  if (FVideo && stream == FVideo->StreamIndex()) {
    FVideoQueue.push_back(std::move(package));
  } else if (FAudio && stream == FAudio->StreamIndex() && FSound) {
    FAudio->Decode(*package);
    const double start = FAudio->TakeSamples(FSamples);
    if (FSamplesStart < 0)
      FSamplesStart = start;
  }
  return true;
}

void TVideoPlayback::DecodeVideoTo(double t, bool upload) {
  if (!FVideo)
    return;
  int decodedNow = 0;
  bool needFrame = FNeedFrame || FVideoQueue.size() > MAX_VIDEO_QUEUE;
  for (int reads = 0; reads < MAX_READS_PER_CALL;) {
    // The frame shown is the one whose period contains t; the next one is
    // due when the current frame's period has ended.
    const bool due = needFrame || FVideo->TimeCode() + FrameDuration <= t;
    if (!due)
      break;
    if (FVideoQueue.empty()) {
      ++reads;
      if (!ReadOne())
        break;
      continue;
    }
    const std::unique_ptr<TVideoPackage> package = std::move(FVideoQueue.front());
    FVideoQueue.pop_front();
    if (FVideo->Decode(*package) > 0) {
      ++DecodedFrames;
      ++decodedNow;
      FFramePending = true;
      needFrame = FNeedFrame = false;
    }
  }
  if (decodedNow > 1)
    DroppedFrames += decodedNow - 1;
  if (FFramePending && upload)
    UploadFrame();
}

void TVideoPlayback::FeedSound(double t) {
  if (!FSound || !FAudio)
    return;
  for (int reads = 0; !FAtEnd && FAudio->TimeCode() < t + SOUND_LEAD && FVideoQueue.size() < MAX_VIDEO_QUEUE &&
                      reads < MAX_READS_PER_CALL;
       ++reads)
    ReadOne();
  if (!FSinkOpen) {
    FSinkOpen = true; // tried once per start: no device means silence, not a retry every tick
    FSink = CreateAudioSink();
    if (FSink && !FSink->Start(SAMPLE_RATE, CHANNELS))
      FSink.reset();
    if (!FSink && !FToldNoSound) {
      FToldNoSound = true; // once per showing, not at every seek
      Log("Keine Tonausgabe verfügbar: \"" + std::filesystem::path(FPath).filename().string() +
          "\" wird ohne Ton gezeigt.");
    }
    if (FSink && !FPlaying)
      FSink->Pause(true);
  }
  if (!FSink) {
    FSamples.clear(); // no output: the sound is dropped, the picture plays on
    FSamplesStart = -1;
    return;
  }
  std::vector<int16_t> silence;
  for (int guard = 0; !FSamples.empty() && guard < 64; ++guard) {
    const int64_t free = FSink->FreeFrames();
    if (free <= 0)
      break;
    // When the sink will play the next sample frame we hand it.
    const double head = t + static_cast<double>(FSink->QueuedFrames()) / SAMPLE_RATE;
    const auto frames = static_cast<int64_t>(FSamples.size() / CHANNELS);
    const double off = FSamplesStart - head;
    if (off < -SYNC_TOLERANCE) {
      // Late: drop what should already have been heard.
      const int64_t drop = std::min<int64_t>(frames, static_cast<int64_t>(std::ceil(-off * SAMPLE_RATE)));
      FSamples.erase(FSamples.begin(), FSamples.begin() + drop * CHANNELS);
      FSamplesStart += static_cast<double>(drop) / SAMPLE_RATE;
      continue;
    }
    if (off > SYNC_TOLERANCE) {
      // Early: silence until its time.
      const int64_t pad = std::min<int64_t>(free, static_cast<int64_t>(off * SAMPLE_RATE));
      silence.assign(static_cast<size_t>(pad) * CHANNELS, 0);
      const int64_t taken = FSink->Write(silence.data(), pad);
      SamplesWritten += taken;
      if (taken <= 0)
        break;
      continue;
    }
    const int64_t taken = FSink->Write(FSamples.data(), std::min(frames, free));
    if (taken <= 0)
      break;
    FSamples.erase(FSamples.begin(), FSamples.begin() + taken * CHANNELS);
    FSamplesStart += static_cast<double>(taken) / SAMPLE_RATE;
    SamplesWritten += taken;
  }
  if (FSamples.empty())
    FSamplesStart = -1;
}

void TVideoPlayback::Tick() {
  if (!FInstance || !FPlaying)
    return;
  const double t = CurrentTime();
  DecodeVideoTo(t, true);
  FeedSound(t);
  // The end: nothing more to read, nothing queued, and the last frame's time is over.
  const bool pictureDone = FAtEnd && FVideoQueue.empty() && FVideo->TimeCode() + FrameDuration <= t;
  const bool overrun = Duration > 0 && t > Duration + 2; // a file that ends early or lies about its length
  if (pictureDone || overrun) {
    if (Loop) {
      Restart();
    } else {
      SetPlaying(false);
      Ended = true;
    }
  }
}

void TVideoPlayback::Restart() {
  const bool sound = FSound;
  Seek(0);
  SetSound(sound);
}

void TVideoPlayback::UploadFrame() {
  if (!FVideo || FTextureSize <= 0 || !TGLShareGroup::EnsureCurrent())
    return;
  if (FTexture < 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
      return;
    FTexture = static_cast<int32_t>(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, FTextureSize, FTextureSize, 0, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(FTexture));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_BGR, GL_UNSIGNED_BYTE, FVideo->FrameBuffer());
  FFramePending = false;
  ++UploadedFrames;
  RequestRedraw();
}

void TVideoPlayback::Draw(double x, double y, double w, double h) {
  if (FFramePending)
    UploadFrame();
  if (FTexture < 0 || Width <= 0 || Height <= 0)
    return;
  DrawTexturePicture(static_cast<GLuint>(FTexture), FTextureSize, Width, Height, x, y, w, h);
}

TBitmap TVideoPlayback::FrameImage() const {
  if (!FVideo || Width <= 0 || Height <= 0 || DecodedFrames == 0)
    return {};
  TBitmap frame(Width, Height);
  std::copy_n(FVideo->FrameBuffer(), std::min(frame.Pixels.size(), FVideo->FrameBufferSize()), frame.Pixels.data());
  return frame;
}

void TVideoPlayback::Dispose() {
  FTimer.reset();
  FPlaying = false;
  if (FSink)
    FSink->Stop();
  FSink.reset();
  CloseFile();
  if (FTexture >= 0 && TGLShareGroup::EnsureCurrent()) {
    const GLuint name = static_cast<GLuint>(FTexture);
    glDeleteTextures(1, &name);
  }
  FTexture = -1;
  TReferenceable::Dispose();
}

} // namespace halvyn
