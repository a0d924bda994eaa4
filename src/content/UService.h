// A service: the order of worship the operator assembles, as an ordered list
// of item controls, with an optional design of its own and the two transition
// effects of the views (between items, and between steps of one item).
//
// A service is a stored kind ("TService") but stores only the base columns and
// an empty blob; entries, design and effects live in memory for the run.
#pragma once

#include <memory>
#include <vector>

#include "content/UServiceItem.h"
#include "render/UEffect.h"

namespace halvyn {

class TService : public TCacheable {
public:
  TService();

  // Entries, dead ones (no control, or a control without item) included until Pack.
  int Count() const { return static_cast<int>(FEntries.size()); }
  // The control of entry i, or nullptr for a dead entry; i must be in range.
  TItemControl* Control(int i) const;

  TTheme* Design() const;
  void SetDesign(TTheme* design);

  // Appends a new control for the item, at the item's start; nothing for nullptr.
  void AddItem(TServiceItem* item);
  // Appends an entry referring to the control; nothing for nullptr.
  void AddControl(TItemControl* control);
  // Exchanges two entries; nothing when either index is out of range.
  void Swap(int i, int j);
  // Lets go of entry i, then packs.
  void Delete(int i);
  // Removes the dead entries, keeping the order of the others.
  void Pack();

  void Dispose() override;
  std::string ClassName() const override { return "TService"; }

  std::unique_ptr<TEffect> ItemEffect; // between items; none = no transition
  std::unique_ptr<TEffect> StepEffect; // between steps of one item

private:
  std::vector<std::unique_ptr<TReference>> FEntries;
  TReference FDesign;
};

} // namespace halvyn
