#include "app/UCommands.h"

#include "app/USystem.h"
#include "app/UViewControl.h"
#include "content/UMedia.h"
#include "content/UBiblePassage.h"
#include "content/UMediaItem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "render/URenderer.h"

namespace halvyn {

TReferenceList& Selection() {
  static TReferenceList selection;
  return selection;
}

void SelectionToService(TSystem& system) {
  auto* service = system.Service.As<TService>();
  TReferenceList& selection = Selection();
  if (service) {
    for (int i = 0; i < selection.Count(); ++i) {
      TReferenceable* element = selection.ItemAt(i);
      if (auto* item = dynamic_cast<TServiceItem*>(element)) {
        service->AddItem(item);
        // A passage exists only in the service; stored, it is found again
        // after a crash and travels in service files like a song.
        if (dynamic_cast<TBiblePassage*>(item) && system.Database)
          system.Database->Save(item);
      } else if (auto* medium = dynamic_cast<TMedia*>(element)) {
        auto* entry = new TMediaItem(medium); // each entry its own, with its own loop choice
        service->AddItem(entry);
        if (system.Database)
          system.Database->Save(entry);
      }
      else if (auto* control = dynamic_cast<TItemControl*>(element))
        service->AddControl(control);
      else if (auto* design = dynamic_cast<TTheme*>(element))
        service->SetDesign(design);
    }
    RequestRedraw(); // the service's design may change what the views show
  }
  selection.Clear(false);
}

bool SelectionServiceable() {
  TReferenceList& selection = Selection();
  for (int i = 0; i < selection.Count(); ++i) {
    TReferenceable* element = selection.ItemAt(i);
    if (dynamic_cast<TServiceItem*>(element) || dynamic_cast<TItemControl*>(element) ||
        dynamic_cast<TTheme*>(element) || dynamic_cast<TMedia*>(element))
      return true;
  }
  return false;
}

void SelectionToView(TSystem& system, TViewControl& view, bool live) {
  // What is live must be found again after a crash. A passage from the Bible
  // tab or a media entry made for the view exists nowhere else, so it is
  // stored like a service entry when it goes live.
  auto storeIfLive = [&](TServiceItem* item) {
    if (live && system.Database && (dynamic_cast<TBiblePassage*>(item) || dynamic_cast<TMediaItem*>(item)))
      system.Database->Save(item);
  };
  TReferenceList& selection = Selection();
  for (int i = 0; i < selection.Count(); ++i) {
    TReferenceable* element = selection.ItemAt(i);
    if (auto* item = dynamic_cast<TServiceItem*>(element)) {
      storeIfLive(item);
      view.SetItem(item);
      break;
    }
    if (auto* medium = dynamic_cast<TMedia*>(element)) {
      auto* entry = new TMediaItem(medium);
      storeIfLive(entry);
      view.SetItem(entry);
      break;
    }
    if (auto* control = dynamic_cast<TItemControl*>(element)) {
      view.SetControl(control);
      break;
    }
    if (auto* design = dynamic_cast<TTheme*>(element)) {
      TItemControl* current = view.Current();
      if (!current || !current->GetItem())
        continue; // a design dropped on a view that shows nothing is ignored
      RequestRedraw();
      if (live) {
        current->DesignOverride.SetTarget(design);
      } else {
        current->GetItem()->SetDesign(design);
        current->DesignOverride.SetTarget(nullptr);
        system.Database->Save(current->GetItem());
      }
      break;
    }
  }
  selection.Clear(false);
}

void SwitchViews(TSystem& system) {
  TReference live(system.LiveView->Current());
  system.LiveView->SetControl(system.Preview->Current());
  system.Preview->SetControl(live.As<TItemControl>());
}

int MoveServiceItem(TSystem& system, int from, int to, int selected) {
  auto* service = system.Service.As<TService>();
  if (!service)
    return selected;
  service->Swap(from, to);
  const int count = service->Count();
  if (from == selected) {
    // Past the last entry (or in an empty list) the selection stays.
    if (to == -1 || (to >= 0 && to < count))
      return to;
    return selected;
  }
  if (to == selected)
    return from;
  return selected;
}

TItemControl* CopyViewControl(const TViewControl& view, const std::string& stateText) {
  TItemControl* current = view.Current();
  if (!current)
    return nullptr;
  TItemControl* copy = current->Copy();
  // Shown elsewhere, a video plays on its own (from its start when live).
  copy->Playback.SetTarget(nullptr);
  if (!stateText.empty())
    copy->SetStateText(stateText);
  return copy;
}

std::string SlideText(const TViewControl& view, const std::string& stateText) {
  TRef<TItemControl> copy(CopyViewControl(view, stateText));
  if (!copy)
    return {};
  auto* song = dynamic_cast<TSong*>(copy->GetItem());
  if (!song || copy->Label < 0)
    return {};
  const TAoS& slides = song->GetVerses(copy->Label, copy->Mode % 2);
  if (copy->Verse < 0 || copy->Verse >= static_cast<int>(slides.size()))
    return {};
  return slides[static_cast<size_t>(copy->Verse)];
}

bool ApplyInstantEdit(TSystem& system, const TViewControl& view, const std::string& stateText,
                      const std::string& text) {
  TRef<TItemControl> copy(CopyViewControl(view, stateText));
  if (!copy || !copy->GetItem())
    return false;
  auto* song = dynamic_cast<TSong*>(copy->GetItem());
  if (song && copy->Label >= 0) {
    const int language = copy->Mode % 2;
    TAoS slides = song->GetVerses(copy->Label, language);
    if (copy->Verse >= 0 && copy->Verse < static_cast<int>(slides.size())) {
      slides[static_cast<size_t>(copy->Verse)] = text;
      // An empty line typed into a slide makes two slides of it.
      song->SetVerses(copy->Label, language, Split(Join("\r\n\r\n", slides), "\r\n\r\n"));
    }
  }
  if (system.SaveInstantEdits)
    system.Database->Save(copy->GetItem());
  RequestRedraw();
  return true;
}

} // namespace halvyn
