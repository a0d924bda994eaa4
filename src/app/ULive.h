// Running a service live: the operator's commands on the live view (steps,
// service entries, languages), the screen modes of the output, and what the
// output window and the live area draw in each mode. The windows, the key
// router and a remote control all call these same functions; every change is
// told to the subscribers afterwards.
//
// Screen modes act on the output window; the live area mirrors the output
// except in smFreeze, where it shows the live view the operator prepares.
//   smBlack       the output fades to black in the step transition's time;
//                 leaving fades back to what is live now.
//   smFreeze      the output keeps the picture it showed; leaving shows the
//                 live view with the item transition.
//   smBackground  the output shows the background of the design in use,
//                 without any text.
//   smDisabled    the output is black and is not drawn at all.
// Steps and item changes never leave a mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/UReference.h"

namespace halvyn {

class TSystem;
class TViewControl;
class TItemControl;
class TTheme;

enum TScreenMode : int32_t { smNone = 0, smBlack = 1, smFreeze = 2, smBackground = 3, smDisabled = 4 };

// The German caption of a mode ("Blackscreen", "Einfrieren", "Hintergrund",
// "Deaktivieren"; smNone "Modus").
std::string ScreenModeCaption(TScreenMode mode);

// What changed, as bits of the subscribers' argument.
enum TLiveChange : int32_t {
  lcStep = 1,      // the live view moved within its item
  lcItem = 2,      // another item (or none) is live; the live entry may have changed
  lcMode = 4,      // the screen mode
  lcLanguage = 8,  // the language of the live item or of a service entry
  lcTransform = 16, // the output transformation
  lcPreview = 32    // what the preview shows (only its video background follows)
};

// The language modes of an entry (as TSong::LanguageMode): 0 German only,
// 1 English only, 2 German-English, 3 English-German.
constexpr int32_t LanguageModeCount = 4;

class TLive {
public:
  explicit TLive(TSystem& system);
  ~TLive();
  TLive(const TLive&) = delete;
  TLive& operator=(const TLive&) = delete;

  // ---- Steps and entries (each answers whether the live view changed) ----

  // Page Down: the next step; at the end step of an item that came from the
  // service, the next entry's first step.
  bool StepNext();
  // Page Up: the previous step; at the title step of an item that came from
  // the service, the previous entry's end step.
  bool StepPrevious();
  // The next or previous service entry at its start (previous: at its end
  // when atEnd). Without a live entry: the first (last) entry.
  bool NextEntry();
  bool PreviousEntry(bool atEnd = false);
  // Service entry index (0-based) live at its start; false out of range.
  bool GoToEntry(int32_t index);
  // Step index (0-based) of the live item as the live step list shows it.
  bool GoToStep(int32_t index);
  // Puts the control live as it is (the caller's object, now owned by the
  // view), remembering the service entry it stands for (-1: none).
  void ShowControl(TItemControl* control, int32_t entry);
  // The service entry the live item stands for, or -1 (nothing live, an item
  // put live from the library, or the entry gone from the service).
  int32_t LiveEntry() const;
  // Forgets the live entry: what is live now came from elsewhere.
  void ForgetEntry();
  // The live view was changed from elsewhere (an item from the library, the
  // views exchanged, closed): the subscribers are told.
  void Touch(int32_t changes) { Notify(changes); }
  // Whether the preview's video background plays (not while the design
  // editor is open: its own preview shows the design then).
  void SetPreviewVideos(bool on);
  // What Page Down shows next: the first line of the next step's slide (empty
  // when it shows no text), and the name of the entry that follows the live
  // entry (empty without one).
  std::string NextStepLine() const;
  std::string NextEntryName() const;

  // ---- Languages ----

  // Sets the language mode (0..3) of service entry index; when it is the live
  // entry, the live view follows at once. False for a bad index or mode.
  bool SetEntryLanguage(int32_t index, int32_t mode);
  // The live view changes to the language mode and keeps its place in the
  // song (the same verse of the same label, or the title or end step); the
  // live entry takes the mode as well. False without a live item.
  bool SetLiveLanguage(int32_t mode);

  // ---- Screen modes ----

  TScreenMode ScreenMode() const { return FMode; }
  void SetScreenMode(TScreenMode mode);
  // The mode, or smNone when it is the mode already.
  void ToggleScreenMode(TScreenMode mode);
  // Back to smNone; answers whether a mode was left.
  bool LeaveScreenMode();

  // ---- The output transformation (the settings OutputOffset, OutputScale,
  // OutputAspect of the system object) ----

  // Moves the picture by dx, dy (item square units).
  void MoveOutput(double dx, double dy);
  // Scales the picture by factor (both axes).
  void ScaleOutput(double factor);
  // Changes the fixed output aspect by factor (from the target's own aspect
  // when none is fixed yet).
  void StretchOutput(double factor);
  void ResetOutputTransform();

  // ---- Change notification ----

  // f is called with the TLiveChange bits after every change; answers a
  // number for Unsubscribe.
  int32_t Subscribe(std::function<void(int32_t changes)> f);
  void Unsubscribe(int32_t id);

  // ---- Drawing (render targets 0, the output window, and 1, the live area) ----

  // Draws what the target shows now into the current render target.
  void Draw(bool output);
  // True while the target's picture changes by itself (a transition or a fade).
  bool Animating(bool output) const;
  // True while the target's picture does not follow redraw requests (frozen,
  // disabled, fully black): it is drawn only when exposed or resized.
  bool Held(bool output) const;
  // The black cover over the picture, 0 (none) to 1 (all black).
  double BlackLevel() const;

private:
  TViewControl& View() const;
  void Notify(int32_t changes);
  void MarkTargets();
  double FadeSeconds() const;
  void DrawBackgroundOnly();
  static void DrawBlack(double level);
  // A new control for the live entry index, at its start or its end step.
  TItemControl* EntryControl(int32_t index, bool atEnd) const;

  TSystem& FSystem;
  TScreenMode FMode = smNone;
  TScreenMode FLastMode = smNone; // the mode before the last change
  double FModeTime = -1e9;        // view clock of the last mode change (days)
  std::unique_ptr<TViewControl> FFrozen;  // the output's picture in smFreeze
  std::unique_ptr<TViewControl> FLeaving; // frozen picture to live view, after smFreeze
  // Plays the video background of what the live view shows, pausing the one before.
  void FollowVideo();
  TReference FEntryControl; // the control put live for the entry
  TReference FVideo;        // the video background playing for the live view
  TReference FPreviewVideo; // the one playing for the preview
  bool FPreviewVideos = true;
  int32_t FEntry = -1;
  std::vector<std::pair<int32_t, std::function<void(int32_t)>>> FSubscribers;
  int32_t FNextId = 1;
};

} // namespace halvyn
