// The program's side of the web remote control.
#include "app/URemoteHost.h"

#include "app/ULive.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"

namespace halvyn {

namespace {

// Compares class names, not types, so only these exact names map; null and unknown classes give
// "other", and any class name containing "Bible" counts as "bible".
const char* KindOf(TServiceItem* item) {
  if (!item)
    return "other";
  const std::string name = item->ClassName();
  if (name == "TSong")
    return "song";
  if (name == "TPicture" || name == "TGradient" || name == "TVideo" || name == "TMedia" || name == "TTextureMedia")
    return "media";
  if (name.find("Bible") != std::string::npos)
    return "bible";
  return "other";
}

// The slide text of a control's step: lines of the verse in its language.
std::string SlideOf(const TItemControl& control) {
  // Only songs have slide text, and a control without a label gives empty text. Mode % 2 picks the
  // verse language: modes 0 and 2 give 0 (German), 1 and 3 give 1 (English), i.e. the first
  // language of a two-language mode.
  auto* song = dynamic_cast<TSong*>(control.GetItem());
  if (!song || control.Label < 0)
    return {};
  const TAoS& slides = song->GetVerses(control.Label, control.Mode % 2);
  // A verse index outside the slides gives empty text instead of reading out of range.
  if (control.Verse < 0 || control.Verse >= static_cast<int>(slides.size()))
    return {};
  return slides[static_cast<size_t>(control.Verse)];
}

// Both helpers answer nullptr while the global System (or its live view) is missing, so callers
// test only the result.
TService* CurrentService() { return System ? System->Service.As<TService>() : nullptr; }

TItemControl* LiveControl() { return System && System->LiveView ? System->LiveView->Current() : nullptr; }

} // namespace

TAppRemoteHost::TAppRemoteHost(QObject* parent) : QObject(parent) {
  // The default is bound to this object; the program may replace it, and Command calls it only
  // while it is set.
  SetLanguage = [this](int mode, std::string& error) { return DefaultSetLanguage(mode, error); };
  // The screen modes are the live commands' own; the remote's names follow
  // their order ("normal", "black", "freeze", "background", "disabled").
  SetScreenMode = [](const std::string& mode, std::string& error) {
    const auto& modes = RemoteScreenModes();
    const auto found = std::find(modes.begin(), modes.end(), mode);
    // The list's index is cast to TScreenMode, so "normal" 0 is smNone up to "disabled" 4, which
    // is smDisabled; an unknown name and a missing live object give the same error.
    if (!System || !System->Live || found == modes.end()) {
      error = "Dieser Ausgabemodus ist nicht verfügbar";
      return false;
    }
    System->Live->SetScreenMode(static_cast<TScreenMode>(found - modes.begin()));
    return true;
  };
  GetScreenMode = []() -> std::string {
    if (!System || !System->Live)
      return "normal";
    const auto& modes = RemoteScreenModes();
    const auto index = static_cast<size_t>(System->Live->ScreenMode());
    // A mode outside the list reads as "normal".
    return index < modes.size() ? modes[index] : "normal";
  };
  // 20 ms gives up to 50 fingerprint comparisons a second; OnChanged fires only when the print
  // differs.
  FTimer.setInterval(20);
  connect(&FTimer, &QTimer::timeout, this, &TAppRemoteHost::CheckForChange);
  // Without an event loop (the unit tests) changes are found after each command only.
  if (QCoreApplication::instance())
    FTimer.start();
}

// With TLive its own answer counts. Otherwise entries are matched by item, and the entry last
// chosen through the remote wins while it still holds the live item: with one song in entries 2
// and 5, FLiveEntry 5 gives 5, and FLiveEntry -1 gives 2.
int TAppRemoteHost::LiveEntry() {
  if (System && System->Live)
    return System->Live->LiveEntry();
  TService* service = CurrentService();
  TItemControl* live = LiveControl();
  if (!service || !live || !live->GetItem())
    return -1;
  auto holds = [&](int i) {
    TItemControl* entry = service->Control(i);
    return entry && entry->GetItem() == live->GetItem();
  };
  if (FLiveEntry >= 0 && FLiveEntry < service->Count() && holds(FLiveEntry))
    return FLiveEntry;
  for (int i = 0; i < service->Count(); ++i)
    if (holds(i))
      return i;
  return -1;
}

TRemoteState TAppRemoteHost::State() {
  TRemoteState state;
  if (!System)
    return state;
  if (TService* service = CurrentService())
    for (int i = 0; i < service->Count(); ++i) {
      TItemControl* control = service->Control(i);
      TServiceItem* item = control ? control->GetItem() : nullptr;
      if (item)
        state.Service.push_back({item->Name, KindOf(item)});
    }
  state.ScreenMode = GetScreenMode ? GetScreenMode() : "normal";
  TItemControl* live = LiveControl();
  if (!live || !live->GetItem())
    return state;
  state.Entry = LiveEntry();
  state.Title = live->GetItem()->Name;
  if (dynamic_cast<TSong*>(live->GetItem()))
    state.Language = RemoteLanguageOf(live->Mode);
  state.Text = SlideOf(*live);
  // Each step's state text is loaded into a temporary control aimed at the live item so SlideOf
  // sees that step; the step whose OrderPos, DaCapo, Verse and Label equal the live control's
  // becomes state.Step, and the target is cleared again before the temporary goes.
  for (const std::string& stateText : ItemSteps(*live, System->ListBlankSteps)) {
    TItemControl step;
    step.SetStateText(stateText);
    step.Item.SetTarget(live->Item.Target());
    if (step.OrderPos == live->OrderPos && step.DaCapo == live->DaCapo && step.Verse == live->Verse &&
        step.Label == live->Label)
      state.Step = static_cast<int>(state.Steps.size());
    state.Steps.push_back({step.Label >= 0 ? LabelName(step.Label) : std::string(), SlideOf(step)});
    step.Item.SetTarget(nullptr);
  }
  // Next is set only when a step matched and it is not the last one.
  if (state.Step >= 0 && state.Step + 1 < static_cast<int>(state.Steps.size()))
    state.Next = state.Steps[static_cast<size_t>(state.Step) + 1].Text;
  return state;
}

bool TAppRemoteHost::Command(const TRemoteCommand& command, std::string& error) {
  if (!System || !System->LiveView) {
    error = "Das Programm ist noch nicht bereit";
    return false;
  }
  bool done = false;
  switch (command.Kind) {
  case TRemoteCommandKind::Next: done = Step(+1, error); break;
  case TRemoteCommandKind::Previous: done = Step(-1, error); break;
  case TRemoteCommandKind::NextEntry:
  case TRemoteCommandKind::PreviousEntry: {
    const int live = LiveEntry();
    // NextEntry with nothing live gives 0, the first entry; PreviousEntry with nothing live gives
    // -1, which GotoEntry refuses, as it refuses live + 1 past the last entry.
    const int target = command.Kind == TRemoteCommandKind::NextEntry ? live + 1 : (live < 0 ? -1 : live - 1);
    done = GotoEntry(target, error);
    break;
  }
  // Both indices negative succeed without a change; the step is applied only after the entry was
  // reached, so it counts within the new live item.
  case TRemoteCommandKind::Goto:
    done = true;
    if (command.Entry >= 0)
      done = GotoEntry(command.Entry, error);
    if (done && command.Step >= 0)
      done = GotoStep(command.Step, error);
    break;
  case TRemoteCommandKind::ScreenMode:
    if (SetScreenMode)
      done = SetScreenMode(command.Mode, error);
    else if (command.Mode == "normal")
      done = true;
    else
      error = "Dieser Ausgabemodus ist nicht verfügbar";
    break;
  case TRemoteCommandKind::Language: {
    const auto& languages = RemoteLanguages();
    const auto found = std::find(languages.begin(), languages.end(), command.Language);
    if (found == languages.end() || !SetLanguage) {
      error = "Unbekannte Sprache";
      break;
    }
    // The position in RemoteLanguages is taken as the language mode, so the list's order must
    // match modes 0 to 3.
    done = SetLanguage(static_cast<int>(found - languages.begin()), error);
    break;
  }
  }
  CheckForChange();
  return done;
}

bool TAppRemoteHost::Step(int delta, std::string& error) {
  TItemControl* live = LiveControl();
  if (!live) {
    error = "Live wird nichts angezeigt";
    return false;
  }
  // What the window's "Vor"/"Zurück" buttons and Page Down/Up do, including
  // the step from one service entry to the next.
  const bool moved = System->Live ? (delta > 0 ? System->Live->StepNext() : System->Live->StepPrevious())
                                  : System->LiveView->Move(delta, VerseStep);
  if (!moved) {
    error = delta > 0 ? "Schon am Ende" : "Schon am Anfang";
    return false;
  }
  if (OnLiveStepped)
    OnLiveStepped();
  return true;
}

bool TAppRemoteHost::GotoEntry(int entry, std::string& error) {
  TService* service = CurrentService();
  if (!service || entry < 0 || entry >= service->Count() || !service->Control(entry) ||
      !service->Control(entry)->GetItem()) {
    error = "Diesen Eintrag gibt es im Ablauf nicht";
    return false;
  }
  // With TLive, success is reported once the index has passed the check above; FLiveEntry records
  // the choice so LiveEntry prefers this entry.
  if (System->Live) {
    System->Live->GoToEntry(entry);
    FLiveEntry = entry;
    if (OnLiveListChanged)
      OnLiveListChanged();
    return true;
  }
  // What "Gottesdienstablauf live starten" does with the selected entry.
  Selection().Clear(false);
  // Without TLive, a reset copy of the entry's control goes into the Selection and is shown live
  // through SelectionToView.
  Selection().Add(service->Control(entry)->Copy()->Reset());
  SelectionToView(*System, *System->LiveView, true);
  FLiveEntry = entry;
  if (OnLiveListChanged)
    OnLiveListChanged();
  return true;
}

bool TAppRemoteHost::GotoStep(int step, std::string& error) {
  TItemControl* live = LiveControl();
  if (!live) {
    error = "Live wird nichts angezeigt";
    return false;
  }
  // Built with the same ListBlankSteps setting as in State, so a step index from the remote's
  // Steps list means the same step here.
  const TAoS steps = ItemSteps(*live, System->ListBlankSteps);
  if (step < 0 || step >= static_cast<int>(steps.size())) {
    error = "Diesen Schritt gibt es nicht";
    return false;
  }
  if (System->Live) {
    System->Live->GoToStep(step);
    if (OnLiveStepped)
      OnLiveStepped();
    return true;
  }
  // What a double click on an entry of the live step list does.
  Selection().Clear(false);
  Selection().Add(CopyViewControl(*System->LiveView, steps[static_cast<size_t>(step)]));
  SelectionToView(*System, *System->LiveView, true);
  if (OnLiveStepped)
    OnLiveStepped();
  return true;
}

bool TAppRemoteHost::DefaultSetLanguage(int mode, std::string& error) {
  TItemControl* live = LiveControl();
  if (!live || !dynamic_cast<TSong*>(live->GetItem())) {
    error = "Live wird kein Lied angezeigt";
    return false;
  }
  // The live entry changes its language in place, as the language menus do.
  if (System->Live) {
    if (!System->Live->SetLiveLanguage(mode)) {
      error = "Diese Sprache hat das Lied nicht";
      return false;
    }
    if (OnLiveListChanged)
      OnLiveListChanged();
    return true;
  }
  TItemControl* copy = live->Copy();
  // The reference holds the copy until the live view has taken it.
  TReference hold(copy);
  // Mode / 2 separates single-language modes (0, 1) from two-language ones (2, 3): switching from
  // 0 to 1 keeps the slide order, switching from 1 to 2 does not and restarts the song, and within
  // one group the slide is kept unless it has no text in the new language.
  const bool sameOrder = copy->Mode / 2 == mode / 2;
  copy->DefaultMode = mode;
  copy->Mode = mode;
  // The same slide in the other language when it has one, else the song's
  // start in that language.
  if (!sameOrder || (copy->Label >= 0 && SlideOf(*copy).empty()))
    copy->Reset();
  System->LiveView->SetControl(copy);
  if (OnLiveListChanged)
    OnLiveListChanged();
  return true;
}

std::string TAppRemoteHost::Fingerprint() {
  std::string print;
  if (!System)
    return print;
  if (TService* service = CurrentService())
    for (int i = 0; i < service->Count(); ++i) {
      TItemControl* control = service->Control(i);
      TServiceItem* item = control ? control->GetItem() : nullptr;
      // Items are identified by address as well as name, so replacing an entry with another object
      // of the same name still changes the print.
      print += std::to_string(reinterpret_cast<uintptr_t>(item)) + ":" + (item ? item->Name : std::string()) + ";";
    }
  if (TItemControl* live = LiveControl())
    print += "|" + std::to_string(reinterpret_cast<uintptr_t>(live->GetItem())) + "|" + live->StateText();
  if (System->LiveView) {
    // Days since 1899 to the nanosecond's order: every change has its own stamp.
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "|%.12f", System->LiveView->ChangeTime);
    print += stamp;
  }
  if (GetScreenMode)
    print += "|" + GetScreenMode();
  return print;
}

void TAppRemoteHost::CheckForChange() {
  // Nobody listens while the server is off.
  if (!OnChanged) {
    // Clearing the last print makes the first check after the server is switched on always report.
    FLastFingerprint.clear();
    return;
  }
  std::string print = Fingerprint();
  if (print == FLastFingerprint)
    return;
  FLastFingerprint = std::move(print);
  if (OnChanged)
    OnChanged();
}

} // namespace halvyn
