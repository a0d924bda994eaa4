// A medium of the library (picture, video, PDF, gradient) as an entry of a
// service: shown alone on black, filling the output with its proportions
// kept (black bars), over no design background. A picture and a video are
// one step each; a PDF is a presentation with one step per page.
//
// The stepping state: OrderPos is the 1-based step (the PDF page), Label 0
// on every step (-1 before the first), Verse 0. A video plays in the live
// view with its sound from the start; Page Down there pauses and plays it,
// Page Up starts it again. The preview shows its first frame without sound.
//
// Stored form (Kind "TMediaItem", version 1), after the base columns (Name =
// the medium's name):
//   Int64   design GUID or -1            (every service item)
//   Integer 1                            the form's version
//   Int64   the medium's GUID            (a TPicture, TVideo, TGradient or TPdf row)
//   Boolean Loop                         a video starts again at its end
// See docs/MEDIA_ITEMS.md.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

#include "content/UServiceItem.h"

namespace halvyn {

class TMedia;
class TVideoPlayback;

class TMediaItem : public TServiceItem {
public:
  static constexpr int32_t STORED_VERSION = 1;

  explicit TMediaItem(TMedia* medium = nullptr);

  TMedia* Medium() const;
  void SetMedium(TMedia* medium);
  bool IsVideo() const;
  bool IsPdf() const;

  // Steps of the item: the pages of a PDF (at least 1, so an unreadable one
  // is a single black step), else 1.
  int StepCount();
  // Pictures for the step lists: the page (or the medium's thumbnail), fitted
  // into width x height; null when there is none.
  QImage StepPicture(int step, int width, int height);
  // The caption of a step in the step lists.
  std::string StepCaption(int step);

  bool Move(TItemControl& control, int32_t delta, int32_t kind) override;
  bool StepInView(TItemControl& control, int32_t delta, bool live) override;
  // No design background: the medium is the picture.
  void DrawBackground(TTheme* design) override {}
  // Draws the medium fitted to the target into the current context.
  void DrawTexts(TItemControl& control, TTheme* design) override;

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  void Dispose() override;
  std::string ClassName() const override { return "TMediaItem"; }
  // Its medium travels with it (and the medium its file).
  void CollectDependencies(std::vector<TCacheable*>& objects) const override;

  bool Loop = false; // a video starts again at its end

private:
  // The medium's failure reported once to the log.
  void Report(const std::string& error);
  TReference FMedium;
  bool FReported = false;
};

// The playback of a control that shows a video, created when there is none;
// nullptr for anything else.
TVideoPlayback* PlaybackOf(TItemControl* control, bool create);

// Called by the views after every change: the live view's current video
// plays with sound from the moment it becomes live; the preview's stands
// silent; a video that leaves both views (still fading out) is held and
// silenced.
void SyncMediaPlayback(TItemControl* liveCurrent, TItemControl* livePrevious, TItemControl* previewCurrent,
                       TItemControl* previewPrevious);

// The rectangle (x, y, w, h) of the item square that shows a picture of
// width/height ratio content on a target whose shown ratio is display,
// centred, as large as fits.
struct TFitRect {
  double X, Y, W, H;
};
TFitRect FitAspect(double content, double display);

} // namespace halvyn
