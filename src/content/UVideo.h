// A video background: a texture medium whose picture comes from a video file
// in the media folder. It keeps a playback clock (position, speed, start time).
//
// Stored form, after that of TTextureMedia (tags, thumbnail flag, thumbnail):
//   Double  Rate
//   Boolean Loop
#pragma once

#include "content/UMedia.h"

namespace halvyn {

class TVideo : public TTextureMedia {
public:
  // Seconds on the playback clock: while playing it runs at Rate from
  // Position taken at StartTick; otherwise it stands at Position.
  double CurrentTime() const;
  bool IsPlaying() const { return FPlaying; }
  // Changing the speed never makes the clock jump.
  void SetRate(double rate);

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TVideo"; }

  double FrameRate = 25.0; // taken from the stream when the file is opened
  double Duration = 0.0;   // length of the file in seconds
  double Rate = 1.0;       // playback speed factor
  bool Loop = true;        // restart at the beginning near the end
  double Position = 0.0;   // clock position in seconds at StartTick
  double StartTick = 0.0;  // tick count in milliseconds at which Position was taken

protected:
  bool FPlaying = false;
};

} // namespace halvyn
