#include "content/UVerseEntries.h"

#include <cctype>

namespace halvyn {
namespace {

const std::string BlockSeparator = "\r\n\r\n";

bool IsVerseLabel(int label) { return label >= 0 && label < VerseLabels; }

// A label that may stand in an entry's marker: a verse label or "unassigned".
// The order marks "|" and "*" may not: a "[*]" typed into one language's text
// would swap the languages of everything after it on OK.
bool IsEntryLabel(int label) { return IsVerseLabel(label) || label == LabelUnassigned; }

// The first line of an entry and the rest after its CR LF.
std::pair<std::string, std::string> SplitFirstLine(const std::string& entry) {
  const size_t end = entry.find(LineBreak);
  if (end == std::string::npos)
    return {entry, std::string()};
  return {entry.substr(0, end), entry.substr(end + LineBreak.size())};
}

// The label of an entry marker "[c]", or -1 for anything else.
int MarkerLabel(const std::string& firstLine) {
  if (firstLine.size() != 3 || firstLine[0] != '[' || firstLine[2] != ']')
    return -1;
  return LabelIndexOf(firstLine.substr(1, 1));
}

} // namespace

TAoS VerseEntries(const std::string& text) {
  TAoS entries;
  for (const std::string& piece : Split(text, BlockSeparator)) {
    // Blanks or extra empty lines before a marker line do not hide it.
    const std::string block = Trim(piece);
    if (block.empty())
      continue;
    if (block[0] == '[') {
      const size_t close = block.find(']');
      const size_t lineEnd = block.find(LineBreak);
      if (close != std::string::npos && close < lineEnd) {
        const int label = LabelIndexOf(Trim(block.substr(1, close - 1)));
        if (IsEntryLabel(label)) {
          entries.push_back("[" + LabelCode(label) + "]" + LineBreak + Trim(block.substr(close + 1)));
          continue;
        }
      }
      entries.push_back(UnassignedMarker + LineBreak + block);
      continue;
    }
    // Text before the first marker has no label yet.
    entries.push_back(entries.empty() ? UnassignedMarker + LineBreak + block : LineBreak + block);
  }
  return entries;
}

std::string TextFromEntries(const TAoS& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    const int label = entry.size() > 2 && entry.compare(2, 3, "]\r\n") == 0 ? MarkerLabel(entry.substr(0, 3)) : -1;
    if (label >= 0)
      text += LineBreak + "[" + LabelName(label) + "]" + LineBreak + entry.substr(5) + LineBreak;
    else
      // A continuation entry begins with CR LF: that makes the empty line between blocks.
      text += entry + LineBreak;
  }
  return Trim(text);
}

std::string CodedTextFromEntries(const TAoS& entries) {
  TAoS blocks;
  for (const std::string& entry : entries) {
    auto [first, slide] = SplitFirstLine(entry);
    if (first.empty()) {
      if (!slide.empty())
        blocks.push_back(slide);
    } else {
      // A marker with nothing after it stays the three characters alone: a
      // trailing CR LF would make the next block look like a continuation.
      blocks.push_back(slide.empty() ? first : first + LineBreak + slide);
    }
  }
  return Join(BlockSeparator, blocks);
}

void MarkEntries(TAoS& entries, const std::vector<bool>& selected, const std::string& marker) {
  for (size_t i = entries.size(); i-- > 0;) {
    TAoS lines = Split(entries[i], LineBreak);
    if (lines[0] == marker)
      lines[0] = UnassignedMarker;
    if (i < selected.size() && selected[i])
      lines[0] = marker;
    entries[i] = Join(LineBreak, lines);
  }
  if (marker == UnassignedMarker)
    return;
  bool held = false;
  for (std::string& entry : entries) {
    if (SplitFirstLine(entry).first != marker)
      continue;
    if (held)
      entry = entry.substr(marker.size());
    held = true;
  }
}

std::vector<int> NumberUnassignedEntries(TAoS& entries, int* missing) {
  constexpr int FirstVerse = 2, LastVerse = 10;
  std::array<bool, VerseLabels> held{};
  // The first entry of every unassigned run that holds some text; a marker
  // line alone holds nothing that could be lost.
  std::vector<size_t> runs;
  bool inRun = false, counted = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [first, slide] = SplitFirstLine(entries[i]);
    if (!first.empty()) {
      const int label = MarkerLabel(first);
      if (IsVerseLabel(label))
        held[static_cast<size_t>(label)] = true;
      inRun = first == UnassignedMarker;
      counted = false;
      if (inRun && !slide.empty()) {
        runs.push_back(i);
        counted = true;
      }
    } else if (inRun && !counted && !slide.empty()) {
      // The run's marker entry was empty: the run is named where it starts.
      size_t start = i;
      while (start > 0 && SplitFirstLine(entries[start]).first.empty())
        --start;
      runs.push_back(start);
      counted = true;
    }
  }
  std::vector<int> given;
  for (int verse = FirstVerse; verse <= LastVerse && given.size() < runs.size(); ++verse)
    if (!held[static_cast<size_t>(verse)])
      given.push_back(verse);
  if (missing)
    *missing = static_cast<int>(runs.size() - given.size());
  if (given.size() < runs.size())
    return {};
  for (size_t r = 0; r < runs.size(); ++r)
    entries[runs[r]] = "[" + LabelCode(given[r]) + "]" + entries[runs[r]].substr(UnassignedMarker.size());
  return given;
}

std::array<bool, VerseLabels> LabelsWithSlides(const TAoS& entries) {
  std::array<bool, VerseLabels> labels{};
  int current = -1;
  for (const std::string& entry : entries) {
    const std::string first = SplitFirstLine(entry).first;
    if (!first.empty())
      current = MarkerLabel(first);
    if (IsVerseLabel(current))
      labels[static_cast<size_t>(current)] = true;
  }
  return labels;
}

std::string AutoOrder(const std::array<bool, VerseLabels>& labels, bool bilingual) {
  auto has = [&](int label) { return labels[static_cast<size_t>(label)]; };
  const int Intro = 0, Refrain = 1, FirstVerse = 2, LastVerse = 10, Bridge = 11, Refrain2 = 12, Outro = 13;

  std::string refrains;
  if (has(Refrain))
    refrains += LabelCode(Refrain);
  if (has(Refrain2))
    refrains += LabelCode(Refrain2);

  std::string order;
  if (has(Intro))
    order += LabelCode(Intro);
  bool anyVerse = false;
  for (int verse = FirstVerse; verse <= LastVerse; ++verse)
    if (has(verse)) {
      order += LabelCode(verse) + refrains;
      anyVerse = true;
    }
  if (!anyVerse)
    order += refrains;
  if (has(Bridge)) {
    size_t last = order.rfind(LabelCode(Refrain)[0]);
    if (last == std::string::npos)
      last = order.rfind(LabelCode(Refrain2)[0]);
    order.insert(last == std::string::npos ? order.size() : last, LabelCode(Bridge));
  }
  if (has(Outro))
    order += LabelCode(Outro);

  std::string result;
  for (char code : order) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(code)));
    result += lower;
    if (bilingual)
      result += std::string("*") + lower + "*";
  }
  return result;
}

} // namespace halvyn
