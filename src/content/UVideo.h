// A video background: a texture medium whose picture comes from a video file
// in the media folder. It keeps a playback clock (position, speed, start time)
// and a 30 ms timer that, while the video plays, decodes every frame whose
// time has come and copies it into the texture. Loading seeks to the start,
// so a video that nobody plays shows one still frame from its beginning.
//
// Stored form, after that of TTextureMedia (tags, thumbnail flag, thumbnail):
//   Double  Rate
//   Boolean Loop
//
// Contract:
// - Everything runs on the user interface thread: the timer's tick, Seek and
//   every call here.
// - The decoder reads FileData through callbacks; FileData stays as it is
//   while the file is open (LoadTexture opens it, Dispose closes it).
// - A frame is uploaded into the top-left Width x Height texels of Texture.
//   An upload makes a context of the share group current when none is, and
//   leaves the texture bound and the unpack alignment at 1.
// - The picture of a video lives in the texture and in the decoder's frame
//   buffer; Image is filled from the buffer only for a thumbnail and is never
//   uploaded (ImagePending stays false), so Draw cannot bring back an old frame.
#pragma once

#include <cstdint>
#include <memory>

#include "content/UMedia.h"

class QTimer;

namespace halvyn {

class TVideoDecoder;
class TVideoInstance;

class TVideo : public TTextureMedia {
public:
  TVideo();

  // Reads the file (the shared first step), opens it, takes the first video
  // and the first audio stream, creates the texture when a context of the
  // share group can be made current, and shows the first frame (Seek(0)).
  // A file that cannot be opened, or that has no video stream we can decode,
  // gives no texture but stays Loaded, so it is not tried again on every frame.
  // A missing file leaves the video not Loaded, like a picture.
  void LoadTexture() override;
  // Disposing releases the video decoder, the audio decoder, the open file,
  // the timer and the decoder instance, in this order; then the texture and
  // the thumbnail.
  void Dispose() override;
  // The thumbnail from the last decoded frame.
  void MakeThumbnail() override;

  // Seconds on the playback clock: while playing it runs at Rate from
  // Position taken at StartTick; otherwise it stands at Position.
  double CurrentTime() const;
  bool IsPlaying() const { return FPlaying; }
  // Starts or stops the clock and the decode timer; loads the file first.
  void SetPlaying(bool on);
  // Changing the speed never makes the clock jump.
  void SetRate(double rate);
  // Moves the clock to seconds (a target outside 0 <= seconds < Duration only
  // refreshes the clock). Paused, it also shows the frame there: the clock is
  // run three frame periods ahead and those frames are decoded, so Position
  // ends about 3 / FrameRate x Rate seconds after the target.
  void Seek(double seconds);
  // The timer's tick: decodes packages until both decoders are past the
  // clock, uploading each new video frame; with Loop on, restarts at the
  // beginning once the clock is within 0.1 s of the end.
  void DecodeFrames();

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TVideo"; }

  static constexpr int DECODE_INTERVAL_MS = 30;

  double FrameRate = 25.0; // frames per second, taken from the stream when the file is opened
  double Duration = 0.0;   // length of the file in seconds; 0 until opened, or when unknown
  double Rate = 1.0;       // playback speed factor
  bool Loop = true;        // restart at the beginning near the end
  double Position = 0.0;   // clock position in seconds at StartTick
  double StartTick = 0.0;  // tick count in milliseconds at which Position was taken
  // Run-time statistic: video frames decoded since the file was opened (each
  // one uploaded when there is a texture).
  int64_t DecodedFrames = 0;

protected:
  ~TVideo() override;

private:
  // Frees the decoders and the instance (in the order Dispose needs) but
  // keeps the timer.
  void CloseFile();
  // Copies the video decoder's frame into the texture, creating the texture
  // first when there is none yet and a context can be made current.
  void UploadFrame();
  bool CreateVideoTexture();

  std::unique_ptr<TVideoInstance> FInstance;
  std::unique_ptr<TVideoDecoder> FVideoDecoder;
  std::unique_ptr<TVideoDecoder> FAudioDecoder;
  std::unique_ptr<QTimer> DecodeTimer; // interval 30 ms, on the user interface thread
  bool FPlaying = false;               // the timer is enabled
};

} // namespace halvyn
