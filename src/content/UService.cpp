/*
 * Keeps a service's entries as owned references to item controls, in order, and lets callers
 * append, exchange and drop them by index. Swap and Delete change only the targets of the
 * references; Delete empties one entry and then relies on Pack, which erases every entry whose
 * control or item is gone. Indices out of range are ignored by every method, and Dispose clears
 * the design, entries and both effects before the base.
 */
#include "content/UService.h"

#include "content/UTheme.h"

namespace halvyn {

TService::TService() = default;

TItemControl* TService::Control(int i) const {
  if (i < 0 || i >= Count())
    return nullptr;
  return FEntries[static_cast<size_t>(i)]->As<TItemControl>();
}

TTheme* TService::Design() const { return FDesign.As<TTheme>(); }

void TService::SetDesign(TTheme* design) { FDesign.SetTarget(design); }

void TService::AddItem(TServiceItem* item) {
  if (item)
    AddControl(new TItemControl(item));
}

void TService::AddControl(TItemControl* control) {
  if (control)
    FEntries.push_back(std::make_unique<TReference>(control));
}

void TService::Swap(int i, int j) {
  if (i < 0 || i >= Count() || j < 0 || j >= Count())
    return;
  // The temporary reference keeps entry i's control alive while no entry holds it.
  TReference keep(FEntries[static_cast<size_t>(i)]->Target());
  FEntries[static_cast<size_t>(i)]->SetTarget(FEntries[static_cast<size_t>(j)]->Target());
  FEntries[static_cast<size_t>(j)]->SetTarget(keep.Target());
}

void TService::Delete(int i) {
  if (i < 0 || i >= Count())
    return;
  FEntries[static_cast<size_t>(i)]->SetTarget(nullptr);
  Pack();
}

void TService::Pack() {
  size_t i = 0;
  while (i < FEntries.size()) {
    auto* control = FEntries[i]->As<TItemControl>();
    // An entry stays only while it refers to a control that still has an item; a control whose
    // item was released counts as dead too.
    if (control && control->GetItem()) {
      ++i;
      continue;
    }
    // The entry is moved out and erased first, so the vector no longer holds it when its reference
    // lets go of the control; i is not advanced because the next entry has moved into place i.
    std::unique_ptr<TReference> dead = std::move(FEntries[i]);
    FEntries.erase(FEntries.begin() + static_cast<long>(i));
    dead.reset();
  }
}

void TService::Dispose() {
  FDesign.SetTarget(nullptr);
  FEntries.clear();
  ItemEffect.reset();
  StepEffect.reset();
  TCacheable::Dispose();
}

} // namespace halvyn
