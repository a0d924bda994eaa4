// Service items and item controls.
//
// A service item is a stored object that can stand in a service and be shown
// step by step (the song is the one concrete kind). Every appearance of an
// item in a service, a view or the selection is a TItemControl: the item plus
// a stepping state, with a one-line text form "Mode|OrderPos|DaCapo|Label|Verse"
// that list entries and drags carry.
//
// Stored form of a service item, after the base columns: 8 bytes, the GUID of
// its design or -1 (Int64). Subclasses append their fields after these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/UReference.h"

namespace halvyn {

class TTheme;
class TEffect;
class TItemControl;

// Step kinds of Move.
constexpr int32_t VerseStep = 1; // the next or previous slide
constexpr int32_t OrderStep = 2; // the next or previous position of the order

// What a step list shows for one step of an item that draws its own step
// entries (the song's entries come from its verse lists).
struct TStepView {
  bool HasSlide = false; // the step shows a slide
  std::string Title;     // the band above the first slide of a place
  std::string Text;      // the slide's text, lines separated by CR LF
  int Count = 0;         // slides at this place
};

class TServiceItem : public TCacheable {
public:
  TServiceItem();

  TTheme* GetDesign() const;
  void SetDesign(TTheme* design);

  void Dispose() override;
  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;

  // Draws the item's texts for the control's state with the design.
  virtual void DrawTexts(TItemControl& control, TTheme* design) = 0;
  // Asks the design (if any) to draw its background.
  virtual void DrawBackground(TTheme* design);
  // Changes the control's state by delta steps of the kind; answers whether
  // the result is a valid resting place inside the item.
  virtual bool Move(TItemControl& control, int32_t delta, int32_t kind) = 0;
  // The language mode a control takes from the item when it is set.
  virtual int32_t DefaultMode() const { return 0; }
  // The step list entry of the control's step; nothing by default.
  virtual TStepView StepView(const TItemControl& control) { return {}; }
  // Its design. A kind that needs more rows (a medium, a text source) adds them.
  void CollectDependencies(std::vector<TCacheable*>& objects) const override;
  // A step the item takes in place, without a new state and so without a
  // transition (a video pauses or plays); false: an ordinary Move.
  virtual bool StepInView(TItemControl& control, int32_t delta, bool live) { return false; }

  TReference Design;
};

class TItemControl : public TReferenceable {
public:
  // A control for the item (or none), at the item's start.
  explicit TItemControl(TServiceItem* item = nullptr);

  void SetItem(TServiceItem* item);
  TServiceItem* GetItem() const { return Item.As<TServiceItem>(); }
  // Back to the item's start; answers the control.
  TItemControl* Reset();
  // The item's Move with this control; false without an item.
  bool Move(int32_t delta, int32_t kind);
  // A new control for the same item and state; the caller owns it until
  // something refers to it.
  TItemControl* Copy() const;
  std::string StateText() const;
  // Applies "Mode|OrderPos|DaCapo|Label|Verse". Anything but five decimal
  // integers changes nothing and answers false.
  bool SetStateText(const std::string& text);

  // Draws the control's state into the current context: background, then
  // texts, each moved and faded by the effect (if any) for the seconds since
  // the change; outgoing for the control being replaced. Nothing without an item.
  void Draw(TTheme* defaultDesign, const TEffect* effect, bool outgoing, double seconds);

  // The design this control is drawn with: the override, else the item's own
  // when the precedence allows it, else the default passed in.
  TTheme* ChooseDesign(TTheme* defaultDesign) const;

  void Dispose() override;
  std::string ClassName() const override { return "TItemControl"; }

  TReference Item;             // the item being stepped; may be empty
  int32_t OrderPos = 0;        // 1-based order position; 0 title step, length + 1 end step
  int32_t Verse = 0;           // 0-based slide within the current label
  int32_t Mode = 0;            // language mode 0..3: div 2 the order variant, mod 2 the language
  int32_t Label = -1;          // label index 0..13, -1 when the position names none
  int32_t DefaultMode = 0;     // the mode taken from the item when it was set
  bool DaCapo = false;         // in the repeated pass after the da capo mark
  TReference DesignOverride;   // a design that wins over every other; set only from the live view
  // Run time only: how this showing of the item plays (a video's own
  // decoder, clock and sound). Copy shares it, so the snapshot of a step
  // shows the same picture; a control handed to another view gets its own.
  TReference Playback;
};

} // namespace halvyn
