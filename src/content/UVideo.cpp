#include "content/UVideo.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <exception>

#include "persistence/UMemento.h"
#include "platform/Clock.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "platform/VideoDecoder.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn {

namespace {

double TickNow() { return static_cast<double>(TickCountMs()); }

} // namespace

TVideo::TVideo() : DecodeTimer(std::make_unique<QTimer>()) {
  DecodeTimer->setInterval(DECODE_INTERVAL_MS);
  DecodeTimer->setTimerType(Qt::PreciseTimer);
  // An exception must not cross the event loop; a failing tick stops playback
  // instead of failing again every 30 ms.
  QObject::connect(DecodeTimer.get(), &QTimer::timeout, [this] {
    try {
      DecodeFrames();
    } catch (const std::exception& e) {
      Log("Video " + Name + ": " + e.what());
      SetPlaying(false);
    }
  });
}

TVideo::~TVideo() = default;

double TVideo::CurrentTime() const {
  if (!FPlaying)
    return Position;
  return (TickNow() - StartTick) * 0.001 * Rate + Position;
}

void TVideo::SetRate(double rate) {
  Position = CurrentTime();
  StartTick = TickNow();
  Rate = rate;
}

void TVideo::SetPlaying(bool on) {
  if (!Loaded)
    LoadTexture();
  Position = CurrentTime();
  if (on)
    StartTick = TickNow();
  FPlaying = on;
  if (!DecodeTimer)
    return;
  // Without an event loop (a program or test without an application object)
  // the timer cannot run; the clock still does, and DecodeFrames can be
  // called by hand.
  if (on && QAbstractEventDispatcher::instance(DecodeTimer->thread()))
    DecodeTimer->start();
  else
    DecodeTimer->stop();
}

void TVideo::LoadTexture() {
  TMedia::LoadTexture();
  if (!FileData)
    return;
  // Opening again starts from scratch.
  CloseFile();
  DeleteTexture();
  Duration = 0;
  Width = 0;
  Height = 0;
  TextureSize = 0;
  DecodedFrames = 0;

  FileData->SetPosition(0);
  FInstance = std::make_unique<TVideoInstance>();
  // The callbacks look FileData up on every call, so they never read a
  // stream that has gone; without one the file simply ends.
  auto read = [this](uint8_t* buffer, int64_t count) -> int64_t {
    if (!FileData || count <= 0)
      return 0;
    return static_cast<int64_t>(FileData->Read(buffer, static_cast<size_t>(count)));
  };
  auto seek = [this](int64_t offset, int whence) -> int64_t {
    if (!FileData)
      return -1;
    int64_t base = 0;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(FileData->Position()); break;
    case 2: base = static_cast<int64_t>(FileData->Size()); break;
    default: return -1; // the size query, or anything else we do not know
    }
    const int64_t target = base + offset;
    if (offset > 0 && target < base) // overflow
      return -1;
    if (target < 0)
      return -1;
    FileData->SetPosition(static_cast<size_t>(target));
    return target;
  };
  if (!FInstance->Open(read, seek)) {
    // Not a file we can read: no texture. Loaded stays true, so drawing does
    // not try again on every frame.
    FInstance.reset();
    return;
  }

  // The first video stream gives the picture, the first audio stream a clock.
  for (int i = 0; i < FInstance->StreamCount(); ++i) {
    TVideoStreamInfo info;
    if (!FInstance->GetStreamInfo(i, info))
      continue;
    if (info.StreamType == STREAM_TYPE_VIDEO && !FVideoDecoder)
      FVideoDecoder = FInstance->CreateDecoder(i);
    else if (info.StreamType == STREAM_TYPE_AUDIO && !FAudioDecoder)
      FAudioDecoder = FInstance->CreateDecoder(i);
  }
  if (!FVideoDecoder) {
    // Sound only, or a picture no decoder here handles: nothing to show.
    // Duration stays 0, so every later seek only refreshes the clock.
    CloseFile();
    FInstance.reset();
    return;
  }

  Duration = static_cast<double>(FInstance->DurationMs()) / 1000.0;
  Width = FVideoDecoder->Width();
  Height = FVideoDecoder->Height();
  // The stream information's field is the duration of one frame in seconds
  // (0.04 at 25 fps), so its inverse is the frame rate. A paused Seek runs the
  // clock 3000 / FrameRate milliseconds ahead = three frame durations:
  // 3000 / (1 / 0.04) = 120 ms at 25 fps (1 / 0.04 is exactly 25.0 in double
  // arithmetic). Taking the field itself as the rate would give 75 s instead.
  const double frameDuration = FVideoDecoder->Info().FrameDuration;
  if (frameDuration > 0)
    FrameRate = 1.0 / frameDuration;
  TextureSize = NextPow2(Max(Width, Height));
  CreateVideoTexture();

  Seek(0);
}

bool TVideo::CreateVideoTexture() {
  if (Texture >= 0)
    return true;
  if (TextureSize <= 0 || !TGLShareGroup::EnsureCurrent())
    return false;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0)
    return false;
  Texture = static_cast<int32_t>(name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Square and made once; beyond the picture the content stays undefined.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TextureSize, TextureSize, 0, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
  return true;
}

void TVideo::UploadFrame() {
  // Straight from the decoder's buffer: no copy of a frame is kept here.
  if (!FVideoDecoder || !TGLShareGroup::EnsureCurrent() || !CreateVideoTexture())
    return;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Texture));
  UploadPicture(TextureSize, Width, Height, FVideoDecoder->FrameBuffer());
  RequestRedraw(); // a new frame for every target that shows this video
}

void TVideo::Seek(double seconds) {
  if (!Loaded)
    LoadTexture();
  if (seconds >= 0 && seconds < Duration) {
    Position = seconds;
    TVideoDecoder* decoder = FVideoDecoder ? FVideoDecoder.get() : FAudioDecoder.get();
    if (decoder)
      decoder->Seek(static_cast<int64_t>(seconds * 1000)); // truncated to whole milliseconds
  } else {
    Position = CurrentTime();
  }
  StartTick = TickNow();
  if (FPlaying)
    return; // the timer takes over
  // Paused: show the frame at the new position. The clock runs three frame
  // periods ahead so that the frames up to there are decoded.
  SetPlaying(true);
  StartTick -= 3000 / FrameRate;
  DecodeFrames();
  SetPlaying(false);
}

void TVideo::DecodeFrames() {
  // A clip shorter than the 0.1 s margin would restart on every package and
  // never finish; one restart per tick is plenty.
  bool restarted = false;
  for (;;) {
    if (Loop && !restarted && CurrentTime() >= Duration - 0.1) {
      restarted = true;
      Seek(0);
    }
    const double t = CurrentTime();
    // The picture follows the clock. Sound is never played, so with a picture
    // the audio clock does not hold the loop: in a file whose sound ends before
    // its picture, waiting for it would run the picture to the end in one tick.
    const bool ahead = FVideoDecoder ? FVideoDecoder->TimeCode() > t
                                     : (!FAudioDecoder || FAudioDecoder->TimeCode() > t);
    if (ahead)
      return; // nothing is behind the clock
    // Past the end (or past a damaged stretch too long to skip) nothing comes;
    // the texture keeps the last good frame.
    const std::unique_ptr<TVideoPackage> package = FInstance ? FInstance->ReadPackage() : nullptr;
    if (!package)
      return;
    if (FVideoDecoder && package->StreamIndex() == FVideoDecoder->StreamIndex() &&
        FVideoDecoder->Decode(*package) > 0) {
      ++DecodedFrames;
      UploadFrame();
    }
    // There is no sound output: decoding only keeps the audio clock moving.
    if (FAudioDecoder && package->StreamIndex() == FAudioDecoder->StreamIndex())
      FAudioDecoder->Decode(*package);
  }
}

void TVideo::MakeThumbnail() {
  if (!Loaded)
    LoadTexture();
  // The frame is copied only when a thumbnail is asked for, not on every
  // decoded frame.
  if (FVideoDecoder && Width > 0 && Height > 0) {
    Image = TBitmap(Width, Height);
    std::memcpy(Image.Pixels.data(), FVideoDecoder->FrameBuffer(),
                std::min(Image.Pixels.size(), FVideoDecoder->FrameBufferSize()));
    ImagePending = false; // the texture already shows this frame, or a newer one
  }
  TTextureMedia::MakeThumbnail();
}

void TVideo::CloseFile() {
  FVideoDecoder.reset();
  FAudioDecoder.reset();
  if (FInstance && FInstance->Opened())
    FInstance->Close();
}

void TVideo::Dispose() {
  CloseFile();
  FPlaying = false;
  DecodeTimer.reset();
  FInstance.reset();
  TTextureMedia::Dispose();
}

void TVideo::SaveToMemento(TMemento& memento) {
  TTextureMedia::SaveToMemento(memento);
  memento.WriteDouble(Rate);
  memento.WriteBoolean(Loop);
}

void TVideo::LoadFromMemento(TMemento& memento) {
  TTextureMedia::LoadFromMemento(memento);
  SetRate(memento.ReadDouble());
  Loop = memento.ReadBoolean();
}

} // namespace halvyn
