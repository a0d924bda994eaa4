// A Bible passage as a service item: verses of one Bible (and optionally the
// same verses of a second Bible for parallel display), shown like a song.
//
// Steps: the title step (the reference; only when FirstOrderPos is 0), one
// step per slide, the end step. A slide holds as many whole verses as fit the
// design's text field (and, with a second Bible in its own field, the
// translation field); a verse that does not fit alone is split between words
// over several slides. Verse numbers are small raised digits before each verse.
// The information field shows the reference with the Bible's name, e.g.
// "Johannes 3,16–18 (Luther 1912)".
//
// Control state: OrderPos 0 title step, 1 a slide (Verse = the slide's index,
// Label 0), 2 the end step; Label -1 off the slides.
//
// Stored form (Kind "TBiblePassage", version 1; docs/BIBLE_PASSAGE.md):
//   Name  the reference with the Bible's name (what the service list shows)
//   Tags  one line per verse, lines joined by CR LF:
//         Book TAB Chapter TAB Verse TAB Text TAB Text of the second Bible
//   blob  after the service item's 8 bytes (design GUID):
//         Integer 1 (the version), String Bible, String second Bible (empty
//         for none), Boolean English (the reference is written the English way)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "content/UBibleBooks.h"
#include "content/UServiceItem.h"

namespace halvyn {

class TDatabase;

struct TPassageVerse {
  int Book = 0, Chapter = 0, Verse = 0;
  std::string Text;  // in the Bible
  std::string Text2; // in the second Bible; may be empty
};

// One slide: the text field's text and the translation field's text (empty
// without a second Bible, or when the design puts both into the text field),
// with the reference of what it shows.
struct TPassageSlide {
  std::string Text, Text2;
  std::string Reference;
};

// "¹⁶": the verse number in raised small digits.
std::string RaisedNumber(int number);

// Whether a slide's texts fit: text into the text field, text2 (when not
// empty) into the translation field.
using TSlideFits = std::function<bool(const std::string& text, const std::string& text2)>;

// Splits the verses into slides. between: the second Bible's verse goes on
// the line after each verse of the first (the design's translation layout
// "between the lines"); otherwise into the translation field. Whole verses
// where they fit; a verse that does not fit alone is cut between words into
// as few even pieces as fit (a single word that does not fit stands alone).
std::vector<TPassageSlide> SplitPassage(const std::vector<TPassageVerse>& verses, bool english, bool between,
                                        const TSlideFits& fits);

// How many lines a text takes in a block of that width with the wrapping of
// the text kit (words move to the next line, blanks before them go, a word
// alone is never broken). width measures a text on one line.
int WrappedLines(const std::string& text, int blockWidth, const std::function<int(const std::string&)>& width);

class TBiblePassage : public TServiceItem {
public:
  TBiblePassage();

  static TBiblePassage* Load(TDatabase& database, int64_t guid);

  std::string Bible;  // the Bible's name
  std::string Bible2; // the second Bible's name, empty for none
  bool English = false;
  std::vector<TPassageVerse> Verses;

  // Replaces the verses (control characters in their texts become blanks)
  // and names the passage after them.
  void SetVerses(std::vector<TPassageVerse> verses);
  // "Johannes 3,16–18".
  std::string Reference() const;
  // "Johannes 3,16–18 (Luther 1912)", "... (Luther 1912 / KJV)".
  std::string InfoText() const;

  // The slides for that design (measured for it; one verse a slide without
  // a design, font or field). Kept until the design, its fonts or fields change.
  const std::vector<TPassageSlide>& Slides(TTheme* design);

  bool Move(TItemControl& control, int32_t delta, int32_t kind) override;
  void DrawTexts(TItemControl& control, TTheme* design) override;
  TStepView StepView(const TItemControl& control) override;

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TBiblePassage"; }

private:
  std::vector<TPassageSlide> FSlides;
  std::string FSlidesKey; // what FSlides were measured for
  bool FSlidesValid = false;
};

} // namespace halvyn
