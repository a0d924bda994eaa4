// The song editor's lyric blocks, without widgets.
//
// In assign mode every block of one language's marked text is one entry: its
// first line is the block's marker "[" + code + "]" ("[?]" for a block without
// a label) or empty for a block that continues the label of the entry above;
// the further lines are the slide. Text mode shows the same blocks as marked
// text with label names for marker lines ("[Refrain]", "[Strophe 1]",
// "[???]"). The editor's text mode, assign mode and OK all go through the
// entries, so a text means the same whichever mode it was last edited in.
//
// Marker lines are read leniently: a code or a name in any letter case, with
// blanks around the line or inside the brackets ("[ refrain ]", "  [r]").
// A marker that names no verse label ("[Strophe 10]", "[*]", "[]") does not
// start a label: its block becomes an unassigned entry that keeps the marker
// line as its first slide line, so the operator sees what was not understood.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "content/USong.h"
#include "persistence/SQLite.h"

namespace halvyn {

// Entry marker of a block without a label.
inline const std::string UnassignedMarker = "[?]";

// The entries of a marked text whose marker lines hold codes or names.
TAoS VerseEntries(const std::string& text);
// The marked text with label names of the entries, trimmed: what text mode shows.
std::string TextFromEntries(const TAoS& entries);
// The marked text with codes of the entries, as ParseLyrics reads it: marked
// blocks "[" + code + "]" + CR LF + slide, continuation blocks as the slide alone.
std::string CodedTextFromEntries(const TAoS& entries);

// Gives the marker ("[" + code + "]") to the selected entries (selected[i]
// for entry i; missing flags count as not selected). Entries that held it
// before become "[?]"; unless the marker is "[?]", only the topmost holder
// keeps it and every later holder continues the label of the entry above.
void MarkEntries(TAoS& entries, const std::vector<bool>& selected, const std::string& marker);

// Gives every run of an unassigned entry and its continuations the next
// verse label (Strophe 1..9) that no entry holds, top to bottom, so no typed
// block is lost on OK. Returns the labels given, in order; when more runs
// wait than verse labels are free, changes nothing and returns nothing, and
// *missing (if given) receives how many runs found no free verse.
std::vector<int> NumberUnassignedEntries(TAoS& entries, int* missing = nullptr);

// Which verse labels 0..13 hold at least one slide in the entries, a
// continuation counting for the label above it.
std::array<bool, VerseLabels> LabelsWithSlides(const TAoS& entries);

// An order text in lower-case codes from the labels that have slides: the
// intro; each verse in number order, each followed by the refrain and the
// second refrain where the song has them (the refrains once when it has no
// verse); the bridge just before the last refrain (after everything else but
// the outro when there is no refrain); the outro last. Bilingual: every
// position c becomes c + "*" + c + "*", so each block is sung in both
// languages and the walk ends in the language it started with.
std::string AutoOrder(const std::array<bool, VerseLabels>& labels, bool bilingual);

} // namespace halvyn
