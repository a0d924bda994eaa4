// The operator's commands behind the main window that need no widgets: the
// application-wide Selection (what was picked or is being dragged) and what
// consumes it, the service editing rules, switching the views and applying an
// in-place edit of a slide. The window reads its lists, calls these, and
// refreshes what they say changed.
#pragma once

#include <string>

#include "persistence/UReference.h"

namespace halvyn {

class TSystem;
class TViewControl;
class TItemControl;

// What the operator picked or is dragging: songs, item controls, designs,
// media or fonts. Cleared before it is filled and after it is consumed.
TReferenceList& Selection();

// Adds service items (at their start), item controls (with their state) and
// designs (as the service's design) to the current service; then clears the
// Selection. Anything else is ignored.
void SelectionToService(TSystem& system);
// True when the Selection holds a service item, an item control or a design.
bool SelectionServiceable();
// Shows the first usable element of the Selection in the view: an item at its
// start, a control as it is, or a design (the live view: only for the shown
// control, never stored; the preview: as the item's own design, stored at
// once). Clears the Selection.
void SelectionToView(TSystem& system, TViewControl& view, bool live);
// Exchanges what the live view and the preview show; both start a transition.
void SwitchViews(TSystem& system);
// Exchanges service entries from and to; answers the row the service list
// selects afterwards (selected: the row selected before, -1 for none).
int MoveServiceItem(TSystem& system, int from, int to, int selected);
// A copy of the view's current control, with the state text applied when one
// is given (nullptr when the view shows nothing). The caller owns the copy.
TItemControl* CopyViewControl(const TViewControl& view, const std::string& stateText);
// The slide text a step of the view shows, for the in-place editor.
std::string SlideText(const TViewControl& view, const std::string& stateText);
// Replaces the slide of that step by the text (an empty line in it splits the
// slide in two) and stores the item when SaveInstantEdits is on. Answers
// whether the view showed an item at all.
bool ApplyInstantEdit(TSystem& system, const TViewControl& view, const std::string& stateText,
                      const std::string& text);

} // namespace halvyn
