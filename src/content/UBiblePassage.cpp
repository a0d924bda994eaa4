/*
 * Turns a passage's verses into slides and runs them as a service item's steps. SplitPassage fills
 * slides greedily: each verse joins the current slide while the TSlideFits callback accepts the
 * composed text, and a verse too long alone is cut into even word pieces. Compose builds each
 * slide's text, translation text and reference. TBiblePassage::Slides builds that callback from
 * the design's text and translation fields through MeasureOf, FitsField and WrappedLines, and
 * caches the result under a key of design, text kit generation, aspect and field settings. Move,
 * DrawTexts and StepView all index the cached slides with the control's Verse, so they see the
 * same slide count.
 */
#include "content/UBiblePassage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UTheme.h"
#include "persistence/SQLite.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "render/UText.h"

namespace halvyn {
namespace {

// Written first into the blob; LoadFromMemento reads it back but does not act on it.
constexpr int32_t StoredVersion = 1;
const std::string NarrowNoBreakSpace = "\xE2\x80\xAF"; // keeps a verse number with its first word
// Line break between slide lines, between stored verse lines and in the step view's text.
const std::string CrLf = "\r\n";

// Replaces each byte below 0x20 and DEL with a blank, one for one, so tabs, CR and LF cannot break
// the tab- and CR LF-separated stored form. Bytes 0x80 and up pass, so UTF-8 text stays intact.
std::string Sanitize(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  return out;
}

// Splits on blanks and tabs only and drops empty words; the appended blank flushes the last word.
// Example: " a  b" gives a and b, while CR and LF stay inside words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Joins words from index from up to but not including to, with single blanks; a range past the end
// is cut to the vector's size, and an empty range gives an empty string.
std::string JoinWords(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < words.size(); ++i)
    out += (out.empty() ? "" : " ") + words[i];
  return out;
}

// A verse or a piece of one on a slide.
struct TUnit {
  // Index into the verses vector passed to Compose, not the verse number.
  size_t Verse = 0;
  std::string Text, Text2;
  bool Numbered = true; // the first piece carries the verse number
};

// units must index into verses. With between, each unit's first-Bible text and its second-Bible
// text go on their own CR LF lines, both carrying the number; otherwise the first texts are joined
// with blanks into Text and the second ones into Text2.
TPassageSlide Compose(const std::vector<TUnit>& units, const std::vector<TPassageVerse>& verses, bool english,
                      bool between) {
  TPassageSlide slide;
  std::vector<TVerseKey> keys;
  for (const TUnit& unit : units) {
    const TPassageVerse& verse = verses[unit.Verse];
    const std::string number = unit.Numbered ? RaisedNumber(verse.Verse) + NarrowNoBreakSpace : std::string();
    // Pieces of one split verse follow each other, so comparing with the last key alone keeps the
    // reference from naming that verse twice.
    if (keys.empty() || keys.back() != TVerseKey{verse.Book, verse.Chapter, verse.Verse})
      keys.push_back({verse.Book, verse.Chapter, verse.Verse});
    if (between) {
      if (!slide.Text.empty())
        slide.Text += CrLf;
      slide.Text += number + unit.Text;
      if (!unit.Text2.empty())
        slide.Text += CrLf + number + unit.Text2;
    } else {
      slide.Text += (slide.Text.empty() ? "" : " ") + number + unit.Text;
      if (!unit.Text2.empty())
        slide.Text2 += (slide.Text2.empty() ? "" : " ") + number + unit.Text2;
    }
  }
  slide.Reference = FormatReference(keys, english);
  return slide;
}

// How a design's field measures text: its font, its block in text pixels.
struct TFieldMeasure {
  uint32_t KitFont = 0;
  int Width = 0, Height = 0, LineHeight = 0, LineSpacing = 0;
};

// Places a one-character probe to get the field's font and block for that aspect; no place, no
// font or no usable line height gives nullopt, which FitsField treats as fitting anything.
std::optional<TFieldMeasure> MeasureOf(TTheme* design, int field, double aspect) {
  const auto place = design->PlaceText(field, "x", aspect);
  if (!place || !place->Font)
    return std::nullopt;
  place->Font->Bind();
  TFieldMeasure m;
  m.KitFont = place->Font->KitFont();
  const auto metrics = TextKit().Metrics(m.KitFont);
  if (!metrics || metrics->LineHeight <= 0)
    return std::nullopt;
  // The placed block is scaled by 500 into text pixels, the unit WrappedLines compares widths in.
  m.Width = static_cast<int>(500 * place->Width);
  m.Height = static_cast<int>(500 * place->Height);
  m.LineHeight = metrics->LineHeight;
  m.LineSpacing = place->LineSpacing;
  return m;
}

// Example: 3 wrapped lines with LineHeight 20 and LineSpacing 4 need 3*20 + 2*4 = 68, so they fit
// a Height of 68 or more. Empty text and a missing measure always fit.
bool FitsField(const std::optional<TFieldMeasure>& m, const std::string& text) {
  if (!m || text.empty())
    return true;
  const int lines = WrappedLines(text, m->Width, [&](const std::string& line) {
    return TextKit().TextWidth(m->KitFont, line);
  });
  return lines * m->LineHeight + (lines - 1) * m->LineSpacing <= m->Height;
}

// The aspect slides are measured for: the narrowest picture the live view
// shows them in, so that a slide fits every target.
double LayoutAspect() {
  const TSettings& s = Settings();
  return s.OutputAspect != 0 ? s.OutputAspect : s.ViewAspect;
}

// Collects what changes measuring: the font's identity, kit font, size, face and style, and the
// field's edges and line spacing. Any change among these gives Slides a new cache key.
std::string FieldKey(TTheme* design, int index) {
  std::string key;
  if (TFont* font = design->ResolvedFont(index))
    key += std::to_string(reinterpret_cast<uintptr_t>(font)) + "/" + std::to_string(font->KitFont()) + "/" +
           std::to_string(font->Size) + "/" + font->Face + "/" + std::to_string(font->Style);
  if (TField* field = design->ResolvedField(index))
    key += "|" + std::to_string(field->Left) + "," + std::to_string(field->Top) + "," + std::to_string(field->Right) +
           "," + std::to_string(field->Bottom) + "," + std::to_string(field->LineSpacing);
  return key;
}

// Accepts only a whole decimal string: "12" passes, while "12a", an empty string and out-of-range
// numbers fail.
bool ParseInt(const std::string& text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The place of a control on the passage's steps: -2 before the title, -1 the
// title step, 0..n-1 the slides, n the end step.
int PlaceOf(const TItemControl& c, int n) {
  // A Verse outside the slides is clamped into them; with n 0 it becomes 0.
  if (c.OrderPos < 0)
    return -2;
  if (c.OrderPos == 0)
    return -1;
  if (c.OrderPos == 1)
    return std::clamp(c.Verse, 0, std::max(0, n - 1));
  return n;
}

// Inverse of PlaceOf: negative places become the title step, 0..n-1 a slide, n and above the end
// step. DaCapo is always cleared.
void SetPlace(TItemControl& c, int place, int n) {
  c.DaCapo = false;
  if (place < 0) {
    c.OrderPos = 0;
    c.Verse = 0;
    c.Label = -1;
  } else if (place < n) {
    c.OrderPos = 1;
    c.Verse = place;
    c.Label = 0;
  } else {
    c.OrderPos = 2;
    c.Verse = 0;
    c.Label = -1;
  }
}

} // namespace

// Negative numbers print as the zero digit; 16 becomes the table's entries for 1 and 6.
std::string RaisedNumber(int number) {
  // Superscript digits; the zero is the degree sign, which every common face
  // has (several lack the superscript zero).
  static const char* const Digits[10] = {"\xC2\xB0",     "\xC2\xB9",     "\xC2\xB2",     "\xC2\xB3",
                                         "\xE2\x81\xB4", "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7",
                                         "\xE2\x81\xB8", "\xE2\x81\xB9"};
  std::string out;
  for (char c : std::to_string(number < 0 ? 0 : number))
    out += Digits[c - '0'];
  return out;
}

// Counts one line per segment ended by CR, LF or CR LF, plus one for each word that would overflow
// blockWidth and so starts a new line. Example: a, CR LF, b gives 2, and a trailing line break
// adds an empty last line.
int WrappedLines(const std::string& text, int blockWidth, const std::function<int(const std::string&)>& width) {
  int lines = 0;
  size_t start = 0;
  for (;;) {
    size_t end = text.find_first_of("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ++lines;
    std::string current;
    for (const std::string& word : Words(line)) {
      const std::string candidate = current.empty() ? word : current + " " + word;
      // The check skips an empty current line, so a line's first word never wraps, however wide.
      if (!current.empty() && width(candidate) > blockWidth) {
        ++lines;
        current = word;
      } else {
        current = candidate;
      }
    }
    if (end == std::string::npos)
      break;
    // CR, LF and CR LF each end one line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Greedy: verses join the current slide until one would not fit, then the slide is emitted. fits
// is called for every trial composition, so its cost grows with the passage.
std::vector<TPassageSlide> SplitPassage(const std::vector<TPassageVerse>& verses, bool english, bool between,
                                        const TSlideFits& fits) {
  std::vector<TPassageSlide> slides;
  std::vector<TUnit> current;
  auto fitsUnits = [&](const std::vector<TUnit>& units) {
    const TPassageSlide slide = Compose(units, verses, english, between);
    return fits(slide.Text, slide.Text2);
  };
  auto emit = [&](std::vector<TUnit>& units) {
    if (!units.empty())
      slides.push_back(Compose(units, verses, english, between));
    units.clear();
  };
  for (size_t v = 0; v < verses.size(); ++v) {
    const TUnit whole{v, verses[v].Text, verses[v].Text2, true};
    current.push_back(whole);
    if (fitsUnits(current))
      continue;
    // The verse is taken back out and the slide so far is closed before the verse is tried alone.
    current.pop_back();
    emit(current);
    if (fitsUnits({whole})) {
      current.push_back(whole);
      continue;
    }
    // Too long for one slide: as few even pieces as fit, cut between words.
    const std::vector<std::string> words = Words(verses[v].Text), words2 = Words(verses[v].Text2);
    // Tries n = 2 pieces upward; the cap keeps the search finite when even one word is too long,
    // and then the last tried split is kept. Example: 10 words with n = 3 are cut at 0, 3, 6 and
    // 10, giving 3, 3 and 4 words.
    const size_t most = std::max<size_t>({words.size(), words2.size(), 2});
    std::vector<TUnit> pieces;
    for (size_t n = 2; n <= most; ++n) {
      pieces.clear();
      bool all = true;
      for (size_t i = 0; i < n; ++i) {
        // Both Bibles are cut into the same n shares, so each piece pairs its first-Bible and
        // second-Bible parts; only the first piece is numbered.
        TUnit piece{v, JoinWords(words, i * words.size() / n, (i + 1) * words.size() / n),
                    JoinWords(words2, i * words2.size() / n, (i + 1) * words2.size() / n), i == 0};
        all = all && fitsUnits({piece});
        pieces.push_back(std::move(piece));
      }
      if (all)
        break;
    }
    // Every piece but the last becomes a slide of its own; the last starts the next slide, so
    // following verses can join it.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      std::vector<TUnit> one{pieces[i]};
      emit(one);
    }
    if (!pieces.empty())
      current.push_back(pieces.back());
  }
  // Flushes the last slide; an empty verses vector gives no slides.
  emit(current);
  return slides;
}

TBiblePassage::TBiblePassage() = default;

TBiblePassage* TBiblePassage::Load(TDatabase& database, int64_t guid) { return LoadAs<TBiblePassage>(database, guid); }

// Invalidates the slide cache and renames the item from the new reference and Bible names.
void TBiblePassage::SetVerses(std::vector<TPassageVerse> verses) {
  for (TPassageVerse& verse : verses) {
    verse.Text = Sanitize(verse.Text);
    verse.Text2 = Sanitize(verse.Text2);
  }
  Verses = std::move(verses);
  FSlidesValid = false;
  Name = InfoText();
}

std::string TBiblePassage::Reference() const {
  std::vector<TVerseKey> keys;
  for (const TPassageVerse& verse : Verses)
    keys.push_back({verse.Book, verse.Chapter, verse.Verse});
  return FormatReference(keys, English);
}

std::string TBiblePassage::InfoText() const {
  std::string bibles = Bible;
  if (!Bible2.empty())
    bibles += " / " + Bible2;
  return bibles.empty() ? Reference() : Reference() + " (" + bibles + ")";
}

// two and between decide both the split and the cache key; between needs a design whose
// translation layout is not 1.
const std::vector<TPassageSlide>& TBiblePassage::Slides(TTheme* design) {
  const bool two = !Bible2.empty();
  const bool between = two && design && design->GetTranslationLayout() != 1;
  // "-" is the key without a design and differs from every key built for one.
  std::string key = "-";
  if (design) {
    key = std::to_string(reinterpret_cast<uintptr_t>(design)) + "#" + std::to_string(TextKitGeneration()) + "#" +
          std::to_string(LayoutAspect()) + "#" + (between ? "b" : "f") + "#" + FieldKey(design, FieldText) + "#" +
          (two && !between ? FieldKey(design, FieldTranslation) : std::string());
  }
  if (FSlidesValid && key == FSlidesKey)
    return FSlides;
  if (!design) {
    // Nothing to measure with: a slide per verse.
    FSlides.clear();
    // SplitPassage with a single verse and a fit that always answers true returns exactly one
    // slide, so [0] exists.
    for (size_t v = 0; v < Verses.size(); ++v)
      FSlides.push_back(SplitPassage({Verses[v]}, English, false, [](const std::string&, const std::string&) {
        return true;
      })[0]);
  } else {
    const double aspect = LayoutAspect();
    const auto text = MeasureOf(design, FieldText, aspect);
    // The translation field is measured only when the second Bible has its own field; otherwise t2
    // is checked against nullopt and always fits.
    const auto translation = two && !between ? MeasureOf(design, FieldTranslation, aspect) : std::nullopt;
    FSlides = SplitPassage(Verses, English, between, [&](const std::string& t, const std::string& t2) {
      return FitsField(text, t) && FitsField(translation, t2);
    });
  }
  FSlidesKey = key;
  FSlidesValid = true;
  return FSlides;
}

bool TBiblePassage::Move(TItemControl& c, int32_t delta, int32_t kind) {
  // Measures with the design the control would show, so the slide count matches what DrawTexts and
  // StepView index.
  const int n = static_cast<int>(Slides(c.ChooseDesign(ViewDesign())).size());
  // Without a title step the first resting place is the first slide.
  const int first = Settings().FirstOrderPos >= 1 ? 0 : -1;
  // Example: on slide 0 with delta -1 and FirstOrderPos 1, wanted is -1 but first is 0, so the
  // control stays on slide 0 and Move answers false. Clamping at either end answers false.
  const int wanted = PlaceOf(c, n) + delta;
  const int place = std::clamp(wanted, first, n);
  SetPlace(c, place, n);
  return place == wanted;
}

void TBiblePassage::DrawTexts(TItemControl& c, TTheme* design) {
  if (!design)
    return;
  // Title step: the title only when titleDisplay is non-zero, the info for info modes 0 and 1.
  // Slides: the title only with titleDisplay 2, the info except in mode 2.
  const int32_t titleDisplay = design->GetTitleDisplay();
  const int32_t infoMode = Settings().SongInfoMode;
  if (c.OrderPos == 0) {
    if (titleDisplay != 0)
      design->DrawText(FieldTitle, Reference());
    if (infoMode == 0 || infoMode == 1)
      design->DrawText(FieldInfo, InfoText());
    return;
  }
  const std::vector<TPassageSlide>& slides = Slides(design);
  // The end step and any index outside the current slides draw nothing, which covers a slide count
  // that shrank after the design changed.
  if (c.OrderPos != 1 || c.Verse < 0 || c.Verse >= static_cast<int32_t>(slides.size()))
    return;
  const TPassageSlide& slide = slides[static_cast<size_t>(c.Verse)];
  if (titleDisplay == 2)
    design->DrawText(FieldTitle, Reference());
  // The reference stays in view while the passage is read.
  if (infoMode != 2)
    design->DrawText(FieldInfo, InfoText());
  design->DrawText(FieldText, slide.Text);
  if (!slide.Text2.empty())
    design->DrawText(FieldTranslation, slide.Text2);
}

TStepView TBiblePassage::StepView(const TItemControl& c) {
  TStepView view;
  // Count is filled even off the slides; Title and Text only for a valid slide, whose text shows
  // both Bibles on consecutive lines.
  const std::vector<TPassageSlide>& slides = Slides(c.ChooseDesign(ViewDesign()));
  view.Count = static_cast<int>(slides.size());
  if (c.OrderPos != 1 || c.Verse < 0 || c.Verse >= view.Count)
    return view;
  const TPassageSlide& slide = slides[static_cast<size_t>(c.Verse)];
  view.HasSlide = true;
  // The band above the first slide names the whole passage.
  view.Title = Reference();
  view.Text = slide.Text2.empty() ? slide.Text : slide.Text + CrLf + slide.Text2;
  return view;
}

void TBiblePassage::SaveToMemento(TMemento& memento) {
  TServiceItem::SaveToMemento(memento);
  // Each verse becomes Book, Chapter, Verse, Text and Text2 joined by tabs; Sanitize keeps tabs
  // and line breaks out of the texts so LoadFromMemento can split them again.
  TAoS lines;
  for (const TPassageVerse& verse : Verses)
    lines.push_back(std::to_string(verse.Book) + "\t" + std::to_string(verse.Chapter) + "\t" +
                    std::to_string(verse.Verse) + "\t" + Sanitize(verse.Text) + "\t" + Sanitize(verse.Text2));
  memento.Tags = Join(CrLf, lines);
  // The blob order version, Bible, Bible2, English must match the reads in LoadFromMemento.
  memento.WriteInteger(StoredVersion);
  memento.WriteString(Bible);
  memento.WriteString(Bible2);
  memento.WriteBoolean(English);
}

void TBiblePassage::LoadFromMemento(TMemento& memento) {
  TServiceItem::LoadFromMemento(memento);
  std::vector<TPassageVerse> verses;
  // Empty Tags gives no verses. Lines with fewer than four fields or a non-numeric Book, Chapter
  // or Verse are skipped, and a missing fifth field leaves Text2 empty.
  if (!memento.Tags.empty())
    for (const std::string& line : Split(memento.Tags, CrLf)) {
      const TAoS parts = Split(line, "\t");
      TPassageVerse verse;
      if (parts.size() < 4 || !ParseInt(parts[0], verse.Book) || !ParseInt(parts[1], verse.Chapter) ||
          !ParseInt(parts[2], verse.Verse))
        continue;
      verse.Text = parts[3];
      verse.Text2 = parts.size() > 4 ? parts[4] : std::string();
      verses.push_back(std::move(verse));
    }
  // Later versions append their fields behind these; version 1 reads what it knows.
  memento.ReadInteger();
  Bible = memento.ReadString();
  Bible2 = memento.ReadString();
  English = memento.ReadBoolean();
  // Verses are assigned directly, so unlike SetVerses the stored Name stays as saved.
  Verses = std::move(verses);
  // Forces Slides to measure again for the loaded verses.
  FSlidesValid = false;
}

} // namespace halvyn
