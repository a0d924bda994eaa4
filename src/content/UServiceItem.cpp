/*
 * Stores a service item's design as a GUID after the base columns and finds it again in the item's
 * database on load. An item control holds one stepping state for an item; Reset puts it at the
 * item's start, the item's Move changes it, and StateText and SetStateText carry it as five
 * '|'-separated integers. Draw chooses a design and draws background and texts, each under its own
 * effect transform.
 */
#include "content/UServiceItem.h"

#include <charconv>

#include "content/UEnvironment.h"
#include "content/UTheme.h"
#include "persistence/SQLite.h"
#include "persistence/UMemento.h"
#include "render/UEffect.h"
#include "render/UGL.h"

namespace halvyn {

TServiceItem::TServiceItem() = default;

TTheme* TServiceItem::GetDesign() const { return Design.As<TTheme>(); }

void TServiceItem::SetDesign(TTheme* design) { Design.SetTarget(design); }

void TServiceItem::Dispose() {
  Design.SetTarget(nullptr);
  TCacheable::Dispose();
}

void TServiceItem::SaveToMemento(TMemento& memento) {
  TCacheable::SaveToMemento(memento);
  TTheme* design = GetDesign();
  // -1 stands for no design; LoadFromMemento reads this Int64 back in the same place.
  memento.WriteInt64(design ? design->GUID : -1);
}

void TServiceItem::LoadFromMemento(TMemento& memento) {
  TCacheable::LoadFromMemento(memento);
  const int64_t guid = memento.ReadInt64();
  TDatabase* database = ItemDatabase();
  // Without a database the design is left empty; otherwise the GUID is passed to TTheme::Load as
  // read, -1 included.
  Design.SetTarget(database ? TTheme::Load(*database, guid) : nullptr);
}

void TServiceItem::DrawBackground(TTheme* design) {
  if (design)
    design->DrawBackground();
}

TItemControl::TItemControl(TServiceItem* item) {
  SetItem(item);
}

void TItemControl::SetItem(TServiceItem* item) {
  Item.SetTarget(item);
  // Without an item the default mode is 0; Reset below copies it into Mode.
  DefaultMode = item ? item->DefaultMode() : 0;
  Reset();
}

TItemControl* TItemControl::Reset() {
  // Starts one position before the configured first one and lets the item's Move take one verse
  // step from there, so the control rests wherever the item's Move finds the start.
  OrderPos = Settings().FirstOrderPos - 1;
  Mode = DefaultMode;
  Verse = 0;
  Label = -1;
  DaCapo = false;
  Move(+1, VerseStep);
  return this;
}

bool TItemControl::Move(int32_t delta, int32_t kind) {
  TServiceItem* item = GetItem();
  return item ? item->Move(*this, delta, kind) : false;
}

TItemControl* TItemControl::Copy() const {
  auto* copy = new TItemControl();
  // The item, override and playback are shared targets, not duplicated objects.
  copy->Item.SetTarget(Item.Target());
  copy->OrderPos = OrderPos;
  copy->Verse = Verse;
  copy->Mode = Mode;
  copy->DefaultMode = DefaultMode;
  copy->Label = Label;
  copy->DaCapo = DaCapo;
  copy->DesignOverride.SetTarget(DesignOverride.Target());
  copy->Playback.SetTarget(Playback.Target());
  return copy;
}

std::string TItemControl::StateText() const {
  // Example: Mode 1, OrderPos 3, DaCapo true, Label 2, Verse 0 gives "1|3|1|2|0".
  return std::to_string(Mode) + "|" + std::to_string(OrderPos) + "|" + (DaCapo ? "1" : "0") + "|" +
         std::to_string(Label) + "|" + std::to_string(Verse);
}

namespace {
bool ParseInt32(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not take a leading '+', so it is skipped here; end == last rejects trailing
  // characters and first != last rejects "" and "+" alone.
  if (first != last && *first == '+')
    ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}
} // namespace

bool TItemControl::SetStateText(const std::string& text) {
  const TAoS parts = Split(text, "|");
  if (parts.size() != 5)
    return false;
  // All five are parsed before any field is set, so a failure leaves the state unchanged; DaCapo
  // is true only for exactly 1.
  int32_t values[5];
  for (size_t i = 0; i < 5; ++i)
    if (!ParseInt32(parts[i], values[i]))
      return false;
  Mode = values[0];
  OrderPos = values[1];
  DaCapo = values[2] == 1;
  Label = values[3];
  Verse = values[4];
  return true;
}

void TItemControl::Draw(TTheme* defaultDesign, const TEffect* effect, bool outgoing, double seconds) {
  TServiceItem* item = GetItem();
  if (!item)
    return;
  TTheme* design = ChooseDesign(defaultDesign);
  // Background and texts are animated separately.
  glPushMatrix();
  if (effect)
    effect->ApplyBackground(outgoing, seconds);
  item->DrawBackground(design);
  glPopMatrix();
  glPushMatrix();
  if (effect)
    effect->ApplyText(outgoing, seconds);
  item->DrawTexts(*this, design);
  glPopMatrix();
}

TTheme* TItemControl::ChooseDesign(TTheme* defaultDesign) const {
  if (auto* override = DesignOverride.As<TTheme>())
    return override;
  TServiceItem* item = GetItem();
  // The item's own design is taken only when DesignPrecedence is above 2.
  if (item && Settings().DesignPrecedence > 2 && item->GetDesign())
    return item->GetDesign();
  return defaultDesign;
}

void TItemControl::Dispose() {
  Item.SetTarget(nullptr);
  DesignOverride.SetTarget(nullptr);
  Playback.SetTarget(nullptr);
  TReferenceable::Dispose();
}

} // namespace halvyn

namespace halvyn {

void TServiceItem::CollectDependencies(std::vector<TCacheable*>& objects) const {
  // Only the design, when one is set, is a dependency here.
  if (TTheme* design = GetDesign())
    objects.push_back(design);
}

} // namespace halvyn
