#include "content/USong.h"

#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UTheme.h"
#include "render/URenderer.h"

#include <functional>
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"

namespace halvyn {
namespace {

struct TLabelInfo {
  char Code;
  const char* Name;
};
constexpr TLabelInfo Labels[LabelCount] = {
    {'I', "Intro"},     {'R', "Refrain"},   {'1', "Strophe 1"}, {'2', "Strophe 2"}, {'3', "Strophe 3"},
    {'4', "Strophe 4"}, {'5', "Strophe 5"}, {'6', "Strophe 6"}, {'7', "Strophe 7"}, {'8', "Strophe 8"},
    {'9', "Strophe 9"}, {'B', "Bridge"},    {'T', "Refrain 2"}, {'O', "Outro"},     {'|', "|"},
    {'*', "*"},         {'?', "???"},
};

std::string UpperASCII(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

const std::string MetaSeparator = "\x1E";
const std::string LyricsSeparator = "\x1D";
const std::string SlideSeparator = "\r\n\r\n";

std::string Cut255(const std::string& text) { return text.size() > 255 ? text.substr(0, 255) : text; }

bool IsVerseLabel(int label) { return label >= 0 && label < VerseLabels; }

// The bytes the stored form cannot carry: the two separators of Tags and the
// zero byte, at which the library's text column ends when it is read back.
bool IsStoredControl(char c) { return c == '\0' || c == '\x1D' || c == '\x1E'; }

std::string WithoutStoredControls(std::string text) {
  std::erase_if(text, IsStoredControl);
  return text;
}

bool IsLineBreakByte(char c) { return c == '\r' || c == '\n'; }

// A slide as it can stand in the marked lyrics text so that ParseLyrics reads
// back the same slide at the same place: no byte that ends or splits Tags, no
// empty line inside (it would split the slide), no line break at either end
// (it would join the separator next to it into a wrong split), and a slide
// that is a block of its own (not the first of its label) does not begin with
// "[", which would make it a marker: a blank goes before it.
std::string StoredSlide(const std::string& slide, bool ownBlock) {
  std::string text = WithoutStoredControls(slide);
  size_t first = 0, last = text.size();
  while (first < last && IsLineBreakByte(text[first]))
    ++first;
  while (last > first && IsLineBreakByte(text[last - 1]))
    --last;
  text = text.substr(first, last - first);
  for (size_t at; (at = text.find(SlideSeparator)) != std::string::npos;)
    text.erase(at, LineBreak.size());
  if (ownBlock && !text.empty() && text[0] == '[')
    text.insert(0, " ");
  return text;
}

} // namespace

int LabelIndexOf(const std::string& text) {
  const std::string upper = UpperASCII(text);
  for (int i = 0; i < LabelCount; ++i) {
    const std::string candidate = upper.size() < 2 ? std::string(1, Labels[i].Code) : UpperASCII(Labels[i].Name);
    if (upper == candidate)
      return i;
  }
  return -1;
}

std::string LabelCode(int index) {
  return index >= 0 && index < LabelCount ? std::string(1, Labels[index].Code) : " ";
}

std::string LabelName(int index) { return index >= 0 && index < LabelCount ? Labels[index].Name : ""; }

TSong::TSong() = default;

TSong* TSong::Load(TDatabase& database, int64_t guid) { return LoadAs<TSong>(database, guid); }

const TAoS& TSong::GetVerses(int label, int language) const {
  static const TAoS Empty;
  if (!IsVerseLabel(label) || language < 0 || language > 1)
    return Empty;
  return FVerses[static_cast<size_t>(label)][static_cast<size_t>(language)];
}

void TSong::SetVerses(int label, int language, const TAoS& verses) {
  if (!IsVerseLabel(label) || language < 0 || language > 1)
    return;
  // The song holds what it will store, so the slides shown now are the ones
  // that come back after the next load.
  TAoS& list = FVerses[static_cast<size_t>(label)][static_cast<size_t>(language)];
  list.clear();
  for (size_t i = 0; i < verses.size(); ++i)
    list.push_back(StoredSlide(verses[i], i > 0));
}

std::string TSong::GetOrder(int index) const {
  if (index == 0)
    return FOrder;
  if (index == 1)
    return FMultiOrder;
  return {};
}

void TSong::SetOrder(int index, const std::string& text) {
  if (index == 0)
    FOrder = Cut255(text);
  else if (index == 1)
    FMultiOrder = Cut255(text);
}

int TSong::LabelAt(int orderIndex, int position) const {
  const std::string order = GetOrder(orderIndex);
  if (position < 1 || position > static_cast<int>(order.size()))
    return -1;
  const int label = LabelIndexOf(std::string(1, order[static_cast<size_t>(position - 1)]));
  return label > 13 ? -1 : label;
}

std::array<std::string*, 11> TSong::DescriptiveFields() {
  return {&Aka, &Authors, &Translator, &Year, &Publisher, &Administrator, &Source, &BibleRef, &CCLI, &Genre, &Comment};
}

std::string TSong::MetaText() const {
  const TAoS fields = {Aka, Authors, Translator, Year, Publisher, Administrator, Source, BibleRef, CCLI, Genre, Comment};
  TAoS stored;
  for (const std::string& field : fields)
    stored.push_back(WithoutStoredControls(field));
  return Join(MetaSeparator, stored);
}

void TSong::SetMetaText(const std::string& text) {
  const TAoS pieces = Split(text, MetaSeparator);
  const auto fields = DescriptiveFields();
  for (size_t i = 0; i < fields.size(); ++i)
    *fields[i] = i < pieces.size() ? pieces[i] : std::string();
}

std::string TSong::InfoText() const {
  std::string text = "\"" + Name + "\"";
  if (!Authors.empty())
    text += LineBreak + "Text und Musik: " + Authors;
  if (!Publisher.empty()) {
    text += LineBreak + CopyrightSign + " ";
    if (!Year.empty())
      text += Year + " ";
    text += Publisher;
  }
  if (!CCLI.empty())
    text += "; CCLI-Lizenz Nr. " + CCLI;
  return text;
}

std::string TSong::FormatLyrics() const {
  std::string text;
  for (int language = 0; language < 2; ++language) {
    if (language == 1)
      text += "[*]" + SlideSeparator;
    for (int label = 0; label < VerseLabels; ++label) {
      const TAoS& slides = GetVerses(label, language);
      if (slides.empty())
        continue;
      // An empty first slide is the marker alone: a line break after it
      // would join the next separator and shift the next slide.
      const std::string first = StoredSlide(slides[0], false);
      text += "[" + LabelCode(label) + "]" + (first.empty() ? "" : LineBreak + first) + SlideSeparator;
      for (size_t i = 1; i < slides.size(); ++i)
        text += StoredSlide(slides[i], true) + SlideSeparator;
    }
  }
  return Trim(text);
}

void TSong::ParseLyrics(const std::string& text) {
  for (auto& label : FVerses)
    for (auto& list : label)
      list.clear();
  int language = 0;
  int label = -1;
  for (std::string block : Split(text, SlideSeparator)) {
    if (!block.empty() && block[0] == '[') {
      const std::string code = block.size() > 1 ? block.substr(1, 1) : std::string();
      if (code == "*")
        language = 1 - language;
      label = LabelIndexOf(code);
      block.erase(0, std::min<size_t>(5, block.size()));
    }
    if (IsVerseLabel(label))
      FVerses[static_cast<size_t>(label)][static_cast<size_t>(language)].push_back(block);
  }
}

bool TSong::Move(TItemControl& c, int32_t delta, int32_t kind) {
  // The order text is chosen once: a language switch flips only the language bit.
  const std::string order = GetOrder(c.Mode / 2);
  const int length = static_cast<int>(order.size());
  const size_t bar = order.find('|');
  const int daCapoPos = bar == std::string::npos ? 0 : static_cast<int>(bar) + 1;
  const auto at = [&](int position) { return order[static_cast<size_t>(position - 1)]; };

  // A walk passes every position at most twice (before and after the da capo
  // mark). A state the walk itself never produces (say a song edited under a
  // resting view, with two marks in a row) could bounce between a mark and
  // the start for ever; the bound ends such a walk where it stands.
  int rounds = 4 * (length + 4);
  for (;;) {
    if (kind == VerseStep)
      c.Verse += delta;
    else
      c.OrderPos += delta;
    bool inRange = c.OrderPos >= 1 && c.OrderPos <= length;
    if (inRange && at(c.OrderPos) == '*') {
      c.Mode = (c.Mode / 2) * 2 + (1 - c.Mode % 2);
    } else if ((c.DaCapo && c.OrderPos == 0) || (!c.DaCapo && inRange && at(c.OrderPos) == '|')) {
      c.DaCapo = !c.DaCapo;
      c.OrderPos = daCapoPos - c.OrderPos;
      inRange = true;
    }
    c.Label = LabelAt(c.Mode / 2, c.OrderPos);
    const TAoS& slides = GetVerses(c.Label, c.Mode % 2);
    if (kind == VerseStep) {
      inRange = true;
      kind = OrderStep;
    } else {
      c.Verse = delta < 0 && !slides.empty() ? static_cast<int32_t>(slides.size()) - 1 : 0;
    }
    if (!slides.empty() && c.Verse >= 0 && c.Verse < static_cast<int32_t>(slides.size()))
      break;
    // A step of 0 looks at the current place only; repeating it would never end.
    if (!inRange || delta == 0 || --rounds <= 0)
      break;
  }

  const int32_t first = Settings().FirstOrderPos;
  const int32_t last = length + 1;
  const bool valid = c.OrderPos >= first && c.OrderPos <= last;
  if (c.OrderPos > last)
    c.OrderPos = last;
  if (c.OrderPos < first)
    c.OrderPos = first;
  return valid;
}

void TSong::DrawTexts(TItemControl& c, TTheme* design) {
  if (!design)
    return;
  const int32_t titleDisplay = design->GetTitleDisplay();
  const int32_t infoMode = Settings().SongInfoMode;
  if (c.OrderPos == 0) {
    if (titleDisplay != 0)
      design->DrawText(FieldTitle, Name);
    if (infoMode == 0 || infoMode == 1)
      design->DrawText(FieldInfo, InfoText());
    return;
  }
  if (!IsVerseLabel(c.Label) || c.Verse < 0)
    return;
  const TAoS& slides = GetVerses(c.Label, c.Mode % 2);
  if (c.Verse >= static_cast<int32_t>(slides.size()))
    return;
  if (titleDisplay == 2)
    design->DrawText(FieldTitle, Name);
  if (infoMode == 1)
    design->DrawText(FieldInfo, InfoText());
  const std::string& slide = slides[static_cast<size_t>(c.Verse)];
  const double scale = TextScale(design, c.Mode % 2);
  if (scale < 1)
    design->DrawFittedText(FieldText, slide, scale);
  else
    design->DrawText(FieldText, slide);
}

double TSong::TextScale(TTheme* design, int language) {
  if (!Settings().FitText || !Settings().WordWrap)
    return 1.0;
  // One size for every slide of the song, so the text does not jump; it is
  // measured again only when what it depends on changed.
  TAoS texts;
  for (int label = 0; label < VerseLabels; ++label)
    for (const std::string& slide : GetVerses(label, language))
      texts.push_back(slide);
  const double aspect = CurrentTargetAspect();
  const TField* field = design->ResolvedField(FieldText);
  const TFont* font = design->ResolvedFont(FieldText);
  size_t key = std::hash<const void*>()(design);
  auto mix = [&key](size_t value) { key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2); };
  mix(std::hash<double>()(aspect));
  mix(static_cast<size_t>(language));
  if (field)
    for (double v : {field->Left, field->Top, field->Right, field->Bottom, field->LineSpacing})
      mix(std::hash<double>()(v));
  if (font) {
    mix(static_cast<size_t>(font->Size));
    mix(std::hash<std::string>()(font->Face));
    mix(static_cast<size_t>(font->KitFont()));
  }
  for (const std::string& text : texts)
    mix(std::hash<std::string>()(text));
  if (key != FFitKey) {
    FFitKey = key;
    FFitScale = design->FitScale(FieldText, texts, aspect);
  }
  return FFitScale;
}

void TSong::SaveToMemento(TMemento& memento) {
  TServiceItem::SaveToMemento(memento);
  memento.Tags = MetaText() + LyricsSeparator + FormatLyrics();
  memento.WriteInteger(LanguageMode);
  memento.WriteString(FOrder);
  memento.WriteString(FMultiOrder);
}

void TSong::LoadFromMemento(TMemento& memento) {
  TServiceItem::LoadFromMemento(memento);
  const TAoS pieces = Split(memento.Tags, LyricsSeparator);
  SetMetaText(pieces[0]);
  ParseLyrics(pieces.size() > 1 ? pieces[1] : std::string());
  LanguageMode = memento.ReadInteger();
  FOrder = Cut255(memento.ReadString());
  FMultiOrder = Cut255(memento.ReadString());
}

TAoS ItemSteps(const TItemControl& control, bool listBlankSteps) {
  TAoS steps;
  TItemControl* walk = control.Copy();
  TReference hold(walk);
  walk->Reset();
  walk->OrderPos = Settings().FirstOrderPos - 1;
  while (walk->Move(+1, VerseStep))
    if (listBlankSteps || walk->Label != -1)
      Append(steps, walk->StateText());
  return steps;
}

} // namespace halvyn
