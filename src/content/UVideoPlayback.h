// One showing of a video in a view: its own open file, decoders, texture,
// clock and (in the live view) sound. Two views showing the same video each
// have their own playback, so the preview can stand on the first frame while
// the live view plays.
//
// The clock is the system's steady clock, paused and resumed with the video.
// The picture shows the frame whose period contains the clock. Sound is
// decoded ahead of the clock and pushed to the audio sink; before each piece
// the player compares the piece's time with the time at which the sink will
// play it (clock + what the sink still holds) and drops or pads with silence
// what is more than SYNC_TOLERANCE off, so sound and picture stay within
// that tolerance of each other even when the device runs a little fast or
// slow, and a stalled device never holds the picture.
//
// Contract:
// - Everything runs on the user interface thread: the 15 ms timer, Seek and
//   every call here. Texture uploads make a context of the share group
//   current when none is.
// - A file that is missing or cannot be decoded gives no texture and an
//   Error text; Draw then draws nothing (black) and nothing is retried.
// - Dispose stops the timer and the sound and frees the texture.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "persistence/UReference.h"
#include "platform/Bitmap.h"

class QTimer;

namespace halvyn {

class TVideoInstance;
class TVideoDecoder;
class TVideoPackage;
class TAudioSink;

class TVideoPlayback : public TReferenceable {
public:
  static constexpr int TICK_MS = 15;
  static constexpr int SAMPLE_RATE = 48000;
  static constexpr int CHANNELS = 2;
  static constexpr double SOUND_LEAD = 0.4;      // seconds of sound decoded ahead of the clock
  static constexpr double SYNC_TOLERANCE = 0.03; // seconds sound may be off before it is corrected

  // Opens the file at path and shows its first frame (decoded at once).
  explicit TVideoPlayback(const std::string& path);

  // Starts (true) or holds (false) the clock, the picture and the sound.
  void SetPlaying(bool on);
  bool IsPlaying() const { return FPlaying; }
  // With sound the live view's playback feeds the audio output; without it
  // samples are not even decoded into the sink.
  void SetSound(bool on);
  bool HasSound() const { return FSound; }
  // Live: plays with sound from where it stands (the start, for a new one);
  // not live: held and silent. Only a change does anything, so a video the
  // operator paused stays paused when something else changes.
  void SetLive(bool on);
  bool IsLive() const { return FLive; }
  // Restarts at the beginning when the end is reached (else it stops there).
  bool Loop = false;
  // Moves the clock to seconds (clamped to the file) and shows the frame
  // there, playing on when it played.
  void Seek(double seconds);
  // Seconds on the clock.
  double CurrentTime() const;
  // The timer's tick: decodes what the clock has reached, feeds the sound,
  // handles the end.
  void Tick();

  // Draws the current frame over the rectangle of the item square in the
  // current context, texture coordinates inset by half a texel so the linear
  // filter never reads outside the picture. Nothing without a frame.
  void Draw(double x, double y, double w, double h);

  // A copy of the frame shown (blue-green-red, top row first); empty
  // without one.
  TBitmap FrameImage() const;

  void Dispose() override;
  std::string ClassName() const override { return "TVideoPlayback"; }

  std::string Error;       // German text for the info box; empty when the file plays
  int32_t Width = 0;       // frame size in pixels
  int32_t Height = 0;
  double Duration = 0;     // seconds; 0 when unknown
  double FrameDuration = 0.04;
  bool Ended = false;      // stopped at the end (Loop off)
  bool HasAudio = false;   // the file has a sound stream we decode
  // Statistics since opening.
  int64_t DecodedFrames = 0;  // video frames decoded
  int64_t UploadedFrames = 0; // frames put into the texture
  int64_t DroppedFrames = 0;  // frames decoded too late to be shown
  int64_t SamplesWritten = 0; // sample frames given to the sink (silence included)

protected:
  ~TVideoPlayback() override;

private:
  void Open();
  void CloseFile();
  bool ReadOne(); // one package from the file into the queue or the sound; false at the end
  void DecodeVideoTo(double t, bool upload);
  void FeedSound(double t);
  void UploadFrame();
  void Restart();

  std::string FPath;
  struct TFile;
  std::unique_ptr<TFile> FFile;
  std::unique_ptr<TVideoInstance> FInstance;
  std::unique_ptr<TVideoDecoder> FVideo;
  std::unique_ptr<TVideoDecoder> FAudio;
  std::deque<std::unique_ptr<TVideoPackage>> FVideoQueue; // read, not yet decoded
  std::vector<int16_t> FSamples;   // decoded sound not yet in the sink
  double FSamplesStart = -1;       // seconds of FSamples' first sample frame
  bool FAtEnd = false;             // the file has no more packages
  std::unique_ptr<TAudioSink> FSink;
  bool FSinkOpen = false;
  bool FToldNoSound = false;
  std::unique_ptr<QTimer> FTimer;
  bool FPlaying = false;
  bool FSound = false;
  bool FLive = false;
  bool FFramePending = false;      // a decoded frame is not in the texture yet
  bool FNeedFrame = true;          // after opening or a seek: decode one frame whatever its time
  double FPosition = 0;            // clock at FStart
  double FStart = 0;               // steady seconds when the clock was last set
  int32_t FTexture = -1;
  int32_t FTextureSize = 0;
};

} // namespace halvyn
