// Songs: title, eleven descriptive fields, lyrics as labelled verse lists in
// German (0) and English (1), two order texts and a preferred language mode;
// the marked lyrics text, the stepping rules and what a song puts into the
// fields of a design at each step.
//
// Labels (index, code, name): 0 I Intro, 1 R Refrain, 2..10 1..9 Strophe 1..9,
// 11 B Bridge, 12 T Refrain 2, 13 O Outro; marks used only in order texts:
// 14 "|" da capo, 15 "*" language switch; 16 "?" "???" unassigned (editor only).
//
// Stored form:
//   Tags  = MetaText (the eleven fields joined by 0x1E) + 0x1D + FormatLyrics()
//   blob  = Int64 design GUID or -1, Integer LanguageMode, String Order,
//           String MultiOrder: always 532 bytes
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "content/UServiceItem.h"
#include "persistence/SQLite.h"

namespace halvyn {

class TDatabase;

constexpr int LabelCount = 17;
constexpr int VerseLabels = 14; // labels 0..13 hold verses
constexpr int LabelDaCapo = 14;
constexpr int LabelSwitch = 15;
constexpr int LabelUnassigned = 16;

// The index of a label code (one character, any letter case) or name (any
// letter case), or -1.
int LabelIndexOf(const std::string& text);
// The code of label 0..16, a blank for any other index.
std::string LabelCode(int index);
// The name of label 0..16, the empty text for any other index.
std::string LabelName(int index);

// The song information sign: the single byte 0xA9, which the text kit shows as ©.
inline const std::string CopyrightSign = "\xA9";
inline const std::string LineBreak = "\r\n";

class TSong : public TServiceItem {
public:
  TSong();

  // A song filled from the active row of that GUID, or nullptr.
  static TSong* Load(TDatabase& database, int64_t guid);

  // The verse list of label 0..13 in language 0..1; empty for anything else.
  const TAoS& GetVerses(int label, int language) const;
  // Replaces that list; ignored for any other label or language.
  void SetVerses(int label, int language, const TAoS& verses);
  // 0 Order, 1 MultiOrder, anything else the empty text.
  std::string GetOrder(int index) const;
  // Sets Order (0) or MultiOrder (1), cut to 255 bytes.
  void SetOrder(int index, const std::string& text);
  // The label at a 1-based position of order text 0 or 1; -1 outside it and for marks.
  int LabelAt(int orderIndex, int position) const;

  std::string MetaText() const;
  void SetMetaText(const std::string& text);
  // "Title", authors, © year publisher, CCLI number, in the song information form.
  std::string InfoText() const;

  // The marked lyrics text in canonical order.
  std::string FormatLyrics() const;
  // Replaces all 28 verse lists from a marked lyrics text; what it cannot
  // place is dropped.
  void ParseLyrics(const std::string& text);

  bool Move(TItemControl& control, int32_t delta, int32_t kind) override;
  void DrawTexts(TItemControl& control, TTheme* design) override;
  int32_t DefaultMode() const override { return LanguageMode; }

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TSong"; }

  std::string Aka;           // alternative titles and well-known excerpts
  std::string Authors;       // authors of words and music
  std::string Translator;
  std::string Year;          // free text
  std::string Publisher;
  std::string Administrator; // rights administration where it differs from the publisher
  std::string Source;        // songbook or service it comes from
  std::string BibleRef;      // free text
  std::string CCLI;          // CCLI song number, free text
  std::string Genre;
  std::string Comment;       // may hold several lines
  int32_t LanguageMode = 0;  // 0 German only, 1 English only, 2 German-English, 3 English-German

  // The eleven descriptive fields in stored order.
  std::array<std::string*, 11> DescriptiveFields();

private:
  std::string FOrder;      // order text of the single-language modes, at most 255 bytes
  std::string FMultiOrder; // order text of the bilingual modes, at most 255 bytes
  std::array<std::array<TAoS, 2>, VerseLabels> FVerses;
  // The text field's scale for the whole song in one language, and what it
  // was measured for (run time only).
  double TextScale(TTheme* design, int language);
  size_t FFitKey = 0;
  double FFitScale = 1.0;
};

// The steps a view lists for the control's item: from the item's start in its
// default language, every resting place of repeated verse steps, as state
// texts; places without a label only with listBlankSteps.
TAoS ItemSteps(const TItemControl& control, bool listBlankSteps);

} // namespace halvyn
