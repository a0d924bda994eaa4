// A song between a file and the library: the plain data the readers produce
// and the writer consumes, and the one place that turns the named sections of
// any exchange format into the song's fixed verse labels and order texts.
//
// Section keys. Every reader names its sections with a key: a kind letter and
// a number, "v1".."v99" verses, "c1" "c2".. refrains, "b1".. bridges, "p1"..
// pre-choruses, "i1".. intros, "o1".. outros/endings; any other section gets
// a key starting with "x". Keys are matched exactly, so "c" and "c1" must
// both be given as "c1" (SectionKeyOfName does that).
//
// Label choice (FinishSong), by key in order of first appearance:
//   v1..v9 -> Strophe 1..9, c1 -> Refrain, c2 -> Refrain 2, b1 -> Bridge,
//   i1 -> Intro, o1 -> Outro; then p1 -> Bridge when the song has none;
//   every other section (unknown names, a second pre-chorus, v10 and up) goes
//   to the first free verse after the highest one used, else the lowest free
//   verse, else a free Bridge or Refrain 2; with nothing free its slides are
//   added to Strophe 9, so no text is lost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/USong.h"
#include "persistence/SQLite.h"

namespace halvyn {

// Index of each descriptive field in TSongData::Fields (the stored order).
enum TSongField { FieldAka, FieldAuthors, FieldTranslator, FieldYear, FieldPublisher, FieldAdministrator,
                  FieldSource, FieldBibleRef, FieldCCLI, FieldGenre, FieldComment, FieldCount };

// What a song is, apart from its GUID and design.
struct TSongData {
  std::string Name;
  std::array<std::string, FieldCount> Fields;
  int32_t LanguageMode = 0;
  std::string Order, MultiOrder;
  std::array<std::array<TAoS, 2>, VerseLabels> Verses;
  bool operator==(const TSongData&) const = default;
};

// The song's data, and a new song (not stored, no references) made from data.
TSongData SongDataOf(TSong& song);
TSong* NewSongFrom(const TSongData& data);

// Language of a section: 0 German, 1 English, -1 not given (FinishSong guesses
// it from the words), 2 another language (used only when no section is in
// German or English).
struct TSection {
  std::string Key;
  int Language = -1;
  TAoS Slides;
};

// A song as a reader found it, before labels and orders are chosen.
struct TParsedSong {
  std::string Title;
  std::array<std::string, FieldCount> Fields;
  std::vector<TSection> Sections;
  // The singing order as keys, when the file gives one (verseOrder,
  // presentation, repeated sections of a text file); empty: none given.
  std::vector<std::string> Sequence;
  // Our own export's exact order texts and language mode (the exchange
  // format has no place for "*" and "|"); when set, they win over what
  // FinishSong would choose. The reader sets the order only while the
  // file's own order still agrees with it.
  std::optional<std::string> ExactOrder, ExactMultiOrder;
  int ExactLanguageMode = -1;
};

// The key of an exchange-format section name such as "v1", "C", "c2", "p",
// "E", "v1a" (part a of verse 1: the same key as "v1"): lower case, the
// number 1 added when missing; names of no known kind become "x" + the name.
std::string SectionKeyOfName(const std::string& name);

// The key of a heading line of a text file ("Verse 1", "Strophe 2:",
// "[Chorus]", "Refrain 2", "Pre-Chorus", "Ende", "Tag"), or nullopt when the
// line is no heading.
std::optional<std::string> SectionKeyOfHeading(const std::string& line);

// A block of lyric text split into slides: lines right-trimmed, tabs and
// control characters made blanks or dropped, an empty line starts a new
// slide, lines joined with CR LF. A slide cannot begin with "[" in the
// stored form (it would read back as a label mark), so such a "[" becomes "(".
TAoS SlidesOf(const std::string& text);
// A field of one line: line breaks and control characters become blanks,
// runs of blanks one blank, trimmed.
std::string CleanLine(const std::string& text);
// A field of several lines (the comment): CR LF line ends, control characters
// dropped, trimmed.
std::string CleanLines(const std::string& text);

// Splits "1998 Some Publisher" or "© 1998 Some Publisher" into year and
// holder; a text without a leading year is all holder.
void SplitCopyright(const std::string& text, std::string& year, std::string& holder);

// 0 German or 1 English, from common words of the text (German on a tie).
int GuessLanguage(const std::string& text);

// Chooses labels, orders and language mode. The name is the title, else
// fallbackName, else "Unbenanntes Lied". Fails (false, with a German reason)
// when no section has any text.
bool FinishSong(const TParsedSong& parsed, const std::string& fallbackName, TSongData& song, std::string& reason);

// The bilingual order of a single-language one: every position c becomes
// c*c*, cut to whole positions within 255 bytes.
std::string BilingualOrder(const std::string& order);

// Name and lyrics with every run of blanks and line breaks made one blank:
// two songs with equal keys are the same song.
std::string DuplicateKey(const std::string& name, const std::string& lyrics);
std::string DuplicateKey(const TSongData& song);

} // namespace halvyn
