/*
 * Shows one library medium as a service item. The item holds its medium through FMedium and
 * dispatches by type: a video draws through a TVideoPlayback kept on the control, a PDF through
 * TPdf::DrawPage for the page OrderPos names, and other texture media as one textured quad.
 * FitAspect fits each of them to the target's proportions. Failures reach the log once per medium
 * through Report, and FReported is reset whenever the medium changes. PlaybackOf and
 * SyncMediaPlayback, called by the views, make the live view's current video live and silence the
 * others they are given.
 */
#include "content/UMediaItem.h"

#include <algorithm>
#include <cmath>

#include "content/UEnvironment.h"
#include "content/UPdf.h"
#include "content/UVideo.h"
#include "content/UVideoPlayback.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "platform/Log.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn {

namespace {

// The proportions the item square is shown with on the target being drawn.
double DisplayAspect() {
  // A nonzero OutputAspect in the settings overrides the proportions of the target being drawn.
  const TSettings& settings = Settings();
  return settings.OutputAspect != 0 ? settings.OutputAspect : CurrentTargetAspect();
}

// The pixel size a PDF page is drawn for: the output window's, or full HD
// while it has none.
void OutputBox(int& width, int& height) {
  // Falls back to 1920 x 1080 when there is no renderer or first target, or when that target is
  // below 64 on either side.
  width = 1920;
  height = 1080;
  TOpenGL* renderer = Renderer();
  if (renderer && !renderer->Targets.empty() && renderer->Targets[0] && renderer->Targets[0]->Width >= 64 &&
      renderer->Targets[0]->Height >= 64) {
    width = renderer->Targets[0]->Width;
    height = renderer->Targets[0]->Height;
  }
}

QImage FromBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty())
    return {};
  // The QImage only borrows the bitmap's rows (3 bytes per pixel, no padding); copy() makes it own
  // its pixels so it outlives the bitmap.
  return QImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Width * 3, QImage::Format_BGR888).copy();
}

void TexturedQuad(int32_t texture, int32_t textureSize, int32_t width, int32_t height, const TFitRect& r) {
  DrawTexturePicture(static_cast<GLuint>(texture), textureSize, width, height, r.X, r.Y, r.W, r.H);
}

} // namespace

// Any non-positive, NaN or infinite ratio gives the whole square {-1, -1, 2, 2}. Otherwise the
// narrower side fills: content 4/3 on display 16/9 gives w = 2 * 1.333 / 1.778 = 1.5, i.e. {-0.75,
// -1, 1.5, 2}; content 2 gives h = 1.778, i.e. {-1, -0.889, 2, 1.778}.
TFitRect FitAspect(double content, double display) {
  if (!(content > 0) || !(display > 0) || !std::isfinite(content) || !std::isfinite(display))
    return {-1, -1, 2, 2};
  if (content < display) {
    // Narrower than the target: full height, bars left and right.
    const double w = 2 * content / display;
    return {-w / 2, -1, w, 2};
  }
  const double h = 2 * display / content;
  return {-1, -h / 2, 2, h};
}

TMediaItem::TMediaItem(TMedia* medium) { SetMedium(medium); }

TMedia* TMediaItem::Medium() const { return FMedium.As<TMedia>(); }

// A new medium resets FReported, so its failure is logged again. Name follows the medium's, and a
// null medium leaves Name as it was.
void TMediaItem::SetMedium(TMedia* medium) {
  FMedium.SetTarget(medium);
  FReported = false;
  if (medium)
    Name = medium->Name;
}

bool TMediaItem::IsVideo() const { return dynamic_cast<TVideo*>(Medium()) != nullptr; }
bool TMediaItem::IsPdf() const { return dynamic_cast<TPdf*>(Medium()) != nullptr; }

// Logs only the first nonempty error; later ones are dropped until SetMedium or LoadFromMemento
// resets FReported.
void TMediaItem::Report(const std::string& error) {
  if (FReported || error.empty())
    return;
  FReported = true;
  Log(error);
}

// Asking the PDF for its page count may load it. A PDF without pages reports its own Error, or
// else a missing-file message, and still counts as one step.
int TMediaItem::StepCount() {
  if (auto* pdf = dynamic_cast<TPdf*>(Medium())) {
    const int pages = pdf->PageCount();
    if (pages == 0)
      Report(pdf->Error.empty() ? "Die PDF-Datei \"" + pdf->Name + "\" fehlt im Medienordner." : pdf->Error);
    return std::max(1, pages);
  }
  return 1;
}

// Before the first step (OrderPos below 1), a forward move lands on step delta; otherwise the
// target is from + delta. Failed PDF pages are then skipped in the move's direction, so moving
// back from 3 with page 2 failed lands on 1. A zero delta or a target outside 1..count answers
// false and leaves the control unchanged.
bool TMediaItem::Move(TItemControl& control, int32_t delta, int32_t kind) {
  const int count = StepCount();
  auto* pdf = dynamic_cast<TPdf*>(Medium());
  const int from = control.OrderPos;
  int target = from < 1 ? (delta > 0 ? delta : from + delta) : from + delta;
  // Pages that cannot be drawn are passed over.
  const int direction = delta >= 0 ? 1 : -1;
  while (pdf && target >= 1 && target <= count && pdf->PageFailed(target - 1) && direction != 0)
    target += direction;
  if (delta == 0 || target < 1 || target > count)
    return false; // at either end the state stays
  control.OrderPos = target;
  control.Label = 0;
  control.Verse = 0;
  return true;
}

// Only a video handles steps inside the view; other media answer false. In the live view a
// backward step seeks to the start and a forward step toggles play and pause. Without a playback
// the step still counts as handled.
bool TMediaItem::StepInView(TItemControl& control, int32_t delta, bool live) {
  if (!IsVideo())
    return false;
  if (!live)
    return true; // the preview stands on the first frame
  TVideoPlayback* playback = PlaybackOf(&control, true);
  if (!playback)
    return true;
  if (delta < 0) {
    playback->Seek(0);
  } else {
    playback->SetPlaying(!playback->IsPlaying());
  }
  return true;
}

void TMediaItem::DrawTexts(TItemControl& control, TTheme* design) {
  TMedia* medium = Medium();
  // Label below 0 is the state before the first step, which draws nothing.
  if (!medium || control.Label < 0)
    return;
  if (IsVideo()) {
    TVideoPlayback* playback = PlaybackOf(&control, true);
    if (!playback)
      return;
    if (!playback->Error.empty())
      Report(playback->Error);
    // Loop is copied on every draw, so a change reaches a playback that already exists.
    playback->Loop = Loop;
    // Nothing is drawn until the playback knows its frame size.
    if (playback->Width > 0 && playback->Height > 0) {
      const TFitRect r = FitAspect(static_cast<double>(playback->Width) / playback->Height, DisplayAspect());
      playback->Draw(r.X, r.Y, r.W, r.H);
    }
    return;
  }
  if (auto* pdf = dynamic_cast<TPdf*>(medium)) {
    // OrderPos is 1-based, the document's pages 0-based.
    const int page = control.OrderPos - 1;
    const double aspect = pdf->PageAspect(page);
    if (!pdf->Error.empty())
      Report(pdf->Error);
    if (!(aspect > 0))
      return;
    // The page is rendered for the output's pixel size, not for the fitted rectangle's.
    int width = 0, height = 0;
    OutputBox(width, height);
    const TFitRect r = FitAspect(aspect, DisplayAspect());
    pdf->DrawPage(page, width, height, r.X, r.Y, r.W, r.H);
    return;
  }
  auto* picture = dynamic_cast<TTextureMedia*>(medium);
  if (!picture)
    return;
  // A missing or unreadable file is tried once per item, not on every frame.
  if (!picture->Loaded && !FReported)
    picture->LoadTexture();
  // A failed load or a sizeless picture is reported here; FReported then stops the retries above.
  if (!picture->Loaded || picture->Width <= 0 || picture->Height <= 0) {
    Report("Die Bilddatei \"" + picture->Name + "\" fehlt im Medienordner oder kann nicht gelesen werden.");
    return;
  }
  // Uploads here when the earlier LoadTexture had no current context.
  if (picture->ImagePending)
    picture->UploadTexture();
  if (picture->Texture < 0 || picture->TextureSize <= 0)
    return;
  const TFitRect r = FitAspect(static_cast<double>(picture->Width) / picture->Height, DisplayAspect());
  TexturedQuad(picture->Texture, picture->TextureSize, picture->Width, picture->Height, r);
}

// A PDF step shows its page as rendered by the document; other texture media show their thumbnail.
QImage TMediaItem::StepPicture(int step, int width, int height) {
  TMedia* medium = Medium();
  if (auto* pdf = dynamic_cast<TPdf*>(medium))
    return pdf->PageThumbnail(step - 1, width, height);
  if (auto* texture = dynamic_cast<TTextureMedia*>(medium)) {
    const TBitmap* thumbnail = texture->Thumbnail.get();
    if (!thumbnail && !IsVideo()) // a video's thumbnail needs a frame; made at import
      thumbnail = texture->GetThumbnail();
    if (thumbnail) {
      // The stored thumbnail is squeezed to 4:3; the list shows the medium's
      // own proportions when they are known.
      QImage picture = FromBitmap(*thumbnail);
      // Example: in a 160 x 120 box (ratio 1.333), a 1920 x 1080 medium (1.778) becomes 160 x 90,
      // while a 3:4 medium becomes 90 x 120.
      if (texture->Width > 0 && texture->Height > 0) {
        const double aspect = static_cast<double>(texture->Width) / texture->Height;
        const int w = aspect >= static_cast<double>(width) / height ? width : std::max(1, static_cast<int>(height * aspect));
        const int h = aspect >= static_cast<double>(width) / height ? std::max(1, static_cast<int>(width / aspect)) : height;
        return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      }
      // Without known sizes the thumbnail keeps its own shape inside the box.
      return picture.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
  }
  return {};
}

// A PDF caption's page count comes from StepCount, which may load the document.
std::string TMediaItem::StepCaption(int step) {
  if (IsPdf())
    return "Seite " + std::to_string(step) + " von " + std::to_string(StepCount());
  if (IsVideo())
    return "Video" + std::string(Loop ? " (Wiederholung)" : "");
  return "Bild";
}

// Writes the version, then the medium's GUID (-1 without a medium), then Loop; LoadFromMemento
// reads them in that order.
void TMediaItem::SaveToMemento(TMemento& memento) {
  TServiceItem::SaveToMemento(memento);
  memento.WriteInteger(STORED_VERSION);
  TMedia* medium = Medium();
  memento.WriteInt64(medium ? medium->GUID : -1);
  memento.WriteBoolean(Loop);
}

// Any other version throws before the rest is read. The medium is loaded anew from the item's
// database. Without a database, with GUID -1, or with an unknown kind, the item has no medium.
void TMediaItem::LoadFromMemento(TMemento& memento) {
  TServiceItem::LoadFromMemento(memento);
  const int32_t version = memento.ReadInteger();
  if (version != STORED_VERSION)
    throw EStreamError("Unknown media item version " + std::to_string(version));
  const int64_t guid = memento.ReadInt64();
  Loop = memento.ReadBoolean();
  TDatabase* database = ItemDatabase();
  TMedia* medium = database && guid != -1 ? TMedia::Load(*database, guid) : nullptr;
  FMedium.SetTarget(medium);
  FReported = false;
}

// Drops the reference to the medium before the base disposes the item.
void TMediaItem::Dispose() {
  FMedium.SetTarget(nullptr);
  TServiceItem::Dispose();
}

// Answers the control's existing playback when there is one. Only with create set is a new one
// made and stored on the control, for the medium's path in the media folder, or for an empty path
// when the name is refused.
TVideoPlayback* PlaybackOf(TItemControl* control, bool create) {
  if (!control)
    return nullptr;
  auto* item = dynamic_cast<TMediaItem*>(control->GetItem());
  if (!item || !item->IsVideo())
    return nullptr;
  if (auto* playback = control->Playback.As<TVideoPlayback>())
    return playback;
  if (!create)
    return nullptr;
  const auto path = MediaFilePath(item->Medium()->Name);
  auto* playback = new TVideoPlayback(path ? *path : std::string());
  playback->Loop = item->Loop;
  control->Playback.SetTarget(playback);
  return playback;
}

// Playbacks for both current items are created first. The preview's current one is silenced like
// the outgoing ones unless it is the live one. The live one is set live last, so it ends live even
// if it also appears among the others.
void SyncMediaPlayback(TItemControl* liveCurrent, TItemControl* livePrevious, TItemControl* previewCurrent,
                       TItemControl* previewPrevious) {
  TVideoPlayback* live = PlaybackOf(liveCurrent, true);
  PlaybackOf(previewCurrent, true); // the first frame, ready to draw
  for (TItemControl* outgoing : {livePrevious, previewPrevious, previewCurrent}) {
    TVideoPlayback* playback = PlaybackOf(outgoing, false);
    if (playback && playback != live)
      playback->SetLive(false);
  }
  if (live)
    live->SetLive(true);
}

// The medium is added after the base's dependencies.
void TMediaItem::CollectDependencies(std::vector<TCacheable*>& objects) const {
  TServiceItem::CollectDependencies(objects);
  if (TMedia* medium = Medium())
    objects.push_back(medium);
}

} // namespace halvyn
