/*
 * Converts between stored songs and plain song data, and normalizes what exchange readers parse
 * into that data. Cleaning helpers strip control and non-character bytes from field and lyric
 * text. SectionKeyOfName and SectionKeyOfHeading map section names and text headings to keys made
 * of a kind letter and a number. FinishSong takes a parsed song through slide splitting, language
 * settlement, key-to-label assignment and order building, then lets a file's exact order and mode
 * texts override the result. DuplicateKey builds a comparison key from the name and the formatted
 * lyrics by turning data back into a temporary song.
 */
#include "exchange/USongData.h"

#include <algorithm>
#include <map>
#include <set>

#include "content/UVerseEntries.h"

namespace halvyn {
namespace {

// Label indices: Intro 0, Refrain 1, verses 2..10, Bridge 11, Refrain 2 12, Outro 13. FinishSong
// relies on the verses being contiguous, so that vN maps to LabelFirstVerse + N - 1.
constexpr int LabelIntro = 0, LabelRefrain = 1, LabelFirstVerse = 2, LabelLastVerse = 10, LabelBridge = 11,
              LabelRefrain2 = 12, LabelOutro = 13;
const std::string NoTitleName = "Unbenanntes Lied";

// Only ASCII letters change and bytes of multibyte UTF-8 characters pass through, so accented
// words in the lookup tables are written in lower case as they must match.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// U+FFFE and U+FFFF (EF BF BE, EF BF BF) at i, no characters and not allowed
// in XML, or U+FEFF (EF BB BF), a stray byte order mark that XML readers drop.
bool IsNonCharacter(const std::string& text, size_t i) {
  // Needs three bytes starting at i, so a match never reads past the end; callers skip the other
  // two bytes themselves.
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xEF)
    return false;
  const auto b = static_cast<unsigned char>(text[i + 1]), c = static_cast<unsigned char>(text[i + 2]);
  // The mask test (c & 0xFE) == 0xBE accepts both 0xBE and 0xBF in one comparison.
  return (b == 0xBF && (c & 0xFE) == 0xBE) || (b == 0xBB && c == 0xBF);
}

// Right-trims blanks and control characters; tabs and other controls inside
// become blanks (a zero byte or a stored separator must never reach a song).
std::string CleanLineText(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    const auto c = static_cast<unsigned char>(ch);
    // Skips the whole three-byte sequence: i moves by two here and by one more in the loop.
    if (IsNonCharacter(line, i))
      i += 2;
    else if (c == '\t' || c == '\f' || c == '\v')
      out += ' ';
    else if (c < 0x20 || c == 0x7F)
      continue;
    else
      out += ch;
  }
  // Only trailing blanks are trimmed; leading blanks stay, keeping a line's indentation.
  size_t end = out.size();
  while (end > 0 && out[end - 1] == ' ')
    --end;
  out.resize(end);
  return out;
}

// Splits on CR, LF or CR LF, with each pair counting as one break. The last piece is always
// pushed, so empty text gives one empty line and a trailing break gives a trailing empty line:
// "a\r\nb\n" gives "a", "b", "".
TAoS LinesOf(const std::string& text) {
  TAoS lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      current += c;
    }
  }
  lines.push_back(current);
  return lines;
}

} // namespace

// Copies each descriptive field through the pointers the song exposes, in the same order as
// TSongData::Fields. Order 0 goes into Order and order 1 into MultiOrder, and each label's verses
// are copied for both languages.
TSongData SongDataOf(TSong& song) {
  TSongData data;
  data.Name = song.Name;
  const auto fields = song.DescriptiveFields();
  for (size_t i = 0; i < fields.size(); ++i)
    data.Fields[i] = *fields[i];
  data.LanguageMode = song.LanguageMode;
  data.Order = song.GetOrder(0);
  data.MultiOrder = song.GetOrder(1);
  for (int label = 0; label < VerseLabels; ++label)
    for (int language = 0; language < 2; ++language)
      data.Verses[static_cast<size_t>(label)][static_cast<size_t>(language)] = song.GetVerses(label, language);
  return data;
}

// The reverse of SongDataOf. The caller takes over the returned object, as DuplicateKey does by
// wrapping it in TRef.
TSong* NewSongFrom(const TSongData& data) {
  auto* song = new TSong;
  song->Name = data.Name;
  const auto fields = song->DescriptiveFields();
  for (size_t i = 0; i < fields.size(); ++i)
    *fields[i] = data.Fields[i];
  song->LanguageMode = data.LanguageMode;
  song->SetOrder(0, data.Order);
  song->SetOrder(1, data.MultiOrder);
  for (int label = 0; label < VerseLabels; ++label)
    for (int language = 0; language < 2; ++language)
      song->SetVerses(label, language, data.Verses[static_cast<size_t>(label)][static_cast<size_t>(language)]);
  return song;
}

// Reads letters, then digits, then an ignored letter suffix, so "v1a" and "v1b" share "v1".
// Leading zeros are dropped and a missing number becomes 1: "C" gives "c1", "v02" gives "v2". A
// name with any other character gives "x" plus the lowered name, and so do an unknown kind, more
// than three digits and verse 0: "tag" gives "xtag" and "v 1" gives "xv 1".
std::string SectionKeyOfName(const std::string& name) {
  const std::string lower = LowerAscii(CleanLine(name));
  size_t i = 0;
  while (i < lower.size() && lower[i] >= 'a' && lower[i] <= 'z')
    ++i;
  const std::string kind = lower.substr(0, i);
  size_t j = i;
  while (j < lower.size() && IsDigit(lower[j]))
    ++j;
  std::string number = lower.substr(i, j - i);
  // "v1a", "v1b": parts of one verse.
  size_t k = j;
  while (k < lower.size() && lower[k] >= 'a' && lower[k] <= 'z')
    ++k;
  const bool wellFormed = k == lower.size() && (k == j || !number.empty());
  while (number.size() > 1 && number[0] == '0')
    number.erase(0, 1);
  if (number.empty())
    number = "1";
  // Checked after the zeros are stripped, so "v0001" still gives "v1".
  if (number.size() > 3)
    return "x" + lower;
  static const std::map<std::string, char> kinds = {{"v", 'v'}, {"c", 'c'}, {"b", 'b'}, {"p", 'p'},
                                                    {"i", 'i'}, {"o", 'o'}, {"e", 'o'}};
  const auto it = kinds.find(kind);
  if (!wellFormed || it == kinds.end() || (it->second == 'v' && number == "0"))
    return "x" + lower;
  return std::string(1, it->second) + number;
}

// A heading is at most 40 characters after cleaning, may be wrapped in [] or (), and may end in
// colons or dots. The trailing digits are the number, and the rest, less trailing dashes and dots,
// must be a known word: "Verse 2:" gives "v2", "[Chorus]" gives "c1", and "Refrain 02" gives "c2".
// Three or more digits mean the line is no heading.
std::optional<std::string> SectionKeyOfHeading(const std::string& line) {
  std::string text = CleanLine(line);
  if (text.size() > 40 || text.empty())
    return std::nullopt;
  bool bracketed = false;
  if ((text.front() == '[' && text.back() == ']') || (text.front() == '(' && text.back() == ')')) {
    text = CleanLine(text.substr(1, text.size() - 2));
    bracketed = true;
  }
  while (!text.empty() && (text.back() == ':' || text.back() == '.'))
    text.pop_back();
  text = LowerAscii(CleanLine(text));
  if (text.empty())
    return std::nullopt;
  size_t end = text.size();
  while (end > 0 && IsDigit(text[end - 1]))
    --end;
  std::string number = text.substr(end);
  std::string word = CleanLine(text.substr(0, end));
  while (!word.empty() && (word.back() == '-' || word.back() == '.'))
    word.pop_back();
  if (number.size() > 2)
    return std::nullopt;
  while (number.size() > 1 && number[0] == '0')
    number.erase(0, 1);
  static const std::map<std::string, char> words = {
      {"verse", 'v'},       {"vers", 'v'},          {"strophe", 'v'},      {"str", 'v'},
      {"stanza", 'v'},      {"chorus", 'c'},        {"refrain", 'c'},      {"kehrvers", 'c'},
      {"bridge", 'b'},      {"brücke", 'b'},        {"pre-chorus", 'p'},   {"prechorus", 'p'},
      {"pre chorus", 'p'},  {"pre-refrain", 'p'},   {"prerefrain", 'p'},   {"vorrefrain", 'p'},
      {"intro", 'i'},       {"einleitung", 'i'},    {"vorspiel", 'i'},     {"outro", 'o'},
      {"ending", 'o'},      {"ende", 'o'},          {"schluss", 'o'},      {"schluß", 'o'},
      {"nachspiel", 'o'},   {"coda", 'o'},          {"tag", 'x'},          {"misc", 'x'},
      {"vamp", 'x'},        {"interlude", 'x'},     {"zwischenspiel", 'x'}, {"instrumental", 'x'},
      {"rap", 'x'},         {"channel", 'x'},       {"turnaround", 'x'},   {"zwischenteil", 'x'}};
  const auto it = words.find(word);
  if (it != words.end()) {
    // Other sections keep both word and number, so "Tag" and "Tag 2" stay separate keys, "xtag"
    // and "xtag2".
    if (it->second == 'x')
      return "x" + word + number;
    if (it->second == 'v' && (number.empty() || number == "0"))
      return "x" + word + number; // a verse without a number: placed after the others
    // Kinds other than verse default to number 1, so "Chorus" matches the "c1" of a short name.
    return std::string(1, it->second) + (number.empty() ? "1" : number);
  }
  // The short forms of section names ("[V1]", "[C]") only in brackets, where
  // no lyric line would stand.
  if (bracketed && text.find(' ') == std::string::npos) {
    // Reuses the name rules, so "[V1]" gives "v1" and "[C2]" gives "c2"; a short name that turns
    // into an "x" key does not count as a heading.
    const std::string key = SectionKeyOfName(text);
    if (key[0] != 'x')
      return key;
  }
  return std::nullopt;
}

// Lines that are blank after trimming end a slide. flush ignores an empty slide, so runs of blank
// lines make no empty slides, and text with no visible line yields none at all.
TAoS SlidesOf(const std::string& text) {
  TAoS slides;
  std::string slide;
  auto flush = [&] {
    if (slide.empty())
      return;
    if (slide[0] == '[')
      slide[0] = '(';
    slides.push_back(slide);
    slide.clear();
  };
  for (const std::string& raw : LinesOf(text)) {
    const std::string line = CleanLineText(raw);
    if (Trim(line).empty()) {
      flush();
      continue;
    }
    if (!slide.empty())
      slide += "\r\n";
    slide += line;
  }
  flush();
  return slides;
}

// Every byte up to 0x20, and 0x7F, acts as a separator. A blank is written only before the next
// kept byte, and only once output exists, so leading and trailing separators vanish and each inner
// run becomes one blank: "  a\t\tb \n" gives "a b".
std::string CleanLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (IsNonCharacter(text, i)) {
      i += 2;
      continue;
    }
    if (c <= 0x20 || c == 0x7F) {
      blank = !out.empty();
      continue;
    }
    if (blank)
      out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

// Inner blank lines remain; only the blank lines at both ends are removed before rejoining with CR
// LF.
std::string CleanLines(const std::string& text) {
  TAoS lines;
  for (const std::string& line : LinesOf(text))
    lines.push_back(CleanLineText(line));
  while (!lines.empty() && Trim(lines.back()).empty())
    lines.pop_back();
  while (!lines.empty() && Trim(lines.front()).empty())
    lines.erase(lines.begin());
  return Join("\r\n", lines);
}

void SplitCopyright(const std::string& text, std::string& year, std::string& holder) {
  std::string rest = CleanLine(text);
  for (const std::string& sign : {std::string("\xC2\xA9"), std::string("(c)"), std::string("(C)"),
                                  std::string("Copyright"), std::string("copyright")})
    if (rest.rfind(sign, 0) == 0)
      rest = CleanLine(rest.substr(sign.size()));
  year.clear();
  size_t i = 0;
  while (i < rest.size() && IsDigit(rest[i]))
    ++i;
  // A year, or a span of years ("1998-2004").
  if (i == 4) {
    size_t j = i;
    if (j < rest.size() && (rest[j] == '-' || rest[j] == '/')) {
      size_t k = j + 1;
      while (k < rest.size() && IsDigit(rest[k]))
        ++k;
      // A span end of any other length leaves i at 4, so "1998-5" fails the next test and gives no
      // year at all.
      if (k - j - 1 == 4 || k - j - 1 == 2)
        i = k;
    }
    if (i == rest.size() || rest[i] == ' ' || rest[i] == ',') {
      year = rest.substr(0, i);
      rest = rest.substr(i);
      while (!rest.empty() && (rest[0] == ' ' || rest[0] == ','))
        rest.erase(0, 1);
    }
  }
  holder = CleanLine(rest);
}

// A word is a run of ASCII letters or bytes from 0x80 up. Each word found in a list scores one
// point for that language, and each letter noted below adds a German point. English needs a
// strictly higher score, so empty text, scoring 0 to 0, gives German.
int GuessLanguage(const std::string& text) {
  static const std::set<std::string> german = {
      "der", "die", "das", "und", "ist", "ich", "du", "nicht", "ein", "eine", "mit", "zu", "den", "dem",
      "des", "sich", "auf", "für", "wir", "uns", "mein", "dein", "sein", "gott", "herr", "herz", "wie",
      "so", "im", "von", "hat", "auch", "dich", "mich", "dir", "mir", "er", "sie", "es", "wird", "nun"};
  static const std::set<std::string> english = {
      "the", "and", "is", "you", "not", "a", "with", "to", "of", "my", "your", "his", "god", "lord",
      "heart", "we", "us", "our", "on", "for", "be", "all", "thy", "thee", "me", "he", "it", "will",
      "are", "that", "this", "love", "who", "how", "what", "now", "was"};
  int scoreGerman = 0, scoreEnglish = 0;
  std::string word;
  auto take = [&] {
    if (word.empty())
      return;
    const std::string lower = LowerAscii(word);
    scoreGerman += german.count(lower) ? 1 : 0;
    scoreEnglish += english.count(lower) ? 1 : 0;
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) {
      word += text[i];
      // ä ö ü ß (and their capitals) are German.
      if (c == 0xC3 && i + 1 < text.size()) {
        const auto d = static_cast<unsigned char>(text[i + 1]);
        if (d == 0xA4 || d == 0xB6 || d == 0xBC || d == 0x9F || d == 0x84 || d == 0x96 || d == 0x9C)
          ++scoreGerman;
      }
    } else {
      take();
    }
  }
  take();
  return scoreEnglish > scoreGerman ? 1 : 0;
}

// Stars in the input are skipped. Each other character c becomes the four bytes c*c*, and the loop
// stops before a position would pass 255 bytes: "abc" gives "a*a*b*b*c*c*".
std::string BilingualOrder(const std::string& order) {
  std::string result;
  for (const char c : order) {
    if (c == '*')
      continue;
    const std::string position = std::string(1, c) + "*" + std::string(1, c) + "*";
    if (result.size() + position.size() > 255)
      break;
    result += position;
  }
  return result;
}

bool FinishSong(const TParsedSong& parsed, const std::string& fallbackName, TSongData& song, std::string& reason) {
  song = TSongData();
  song.Name = CleanLine(parsed.Title);
  if (song.Name.empty())
    song.Name = CleanLine(fallbackName);
  if (song.Name.empty())
    song.Name = NoTitleName;
  for (size_t i = 0; i < song.Fields.size(); ++i)
    song.Fields[i] = i == FieldComment ? CleanLines(parsed.Fields[i]) : CleanLine(parsed.Fields[i]);

  // Sections with text, with their language settled.
  std::vector<TSection> sections;
  bool anyKnownLanguage = false;
  std::string untagged;
  for (const TSection& section : parsed.Sections) {
    // Each incoming slide is split again on blank lines, so one parsed slide can become several,
    // and a section whose slides are all blank is dropped.
    TSection clean{section.Key, section.Language, {}};
    for (const std::string& slide : section.Slides)
      for (const std::string& piece : SlidesOf(slide))
        clean.Slides.push_back(piece);
    if (clean.Slides.empty())
      continue;
    // Only sections without a German or English tag add their text to the language guess.
    if (clean.Language == 0 || clean.Language == 1)
      anyKnownLanguage = true;
    else
      untagged += Join("\r\n", clean.Slides) + "\r\n";
    sections.push_back(std::move(clean));
  }
  const int guessed = GuessLanguage(untagged);
  std::vector<TSection> placed;
  for (TSection& section : sections) {
    // Language 2 is kept only when no section is German or English, and then takes the guessed
    // language; out-of-range values are treated as untagged.
    if (section.Language == 2) {
      if (anyKnownLanguage)
        continue; // a third language has no place beside German and English
      section.Language = guessed;
    } else if (section.Language < 0 || section.Language > 2) {
      section.Language = guessed;
    }
    placed.push_back(std::move(section));
  }
  // Nothing left to place: fails with a reason, and song then holds only its name and fields.
  if (placed.empty()) {
    reason = "kein Liedtext gefunden";
    return false;
  }

  // Labels by key, in order of first appearance.
  std::vector<std::string> keys;
  std::set<std::string> seen;
  // A key that repeats, such as v1a and v1b both keyed "v1", gets one label, and its slides are
  // appended together below.
  for (const TSection& section : placed)
    if (seen.insert(section.Key).second)
      keys.push_back(section.Key);
  std::map<std::string, int> labelOf;
  std::array<bool, VerseLabels> used{};
  auto take = [&](const std::string& key, int label) {
    labelOf[key] = label;
    used[static_cast<size_t>(label)] = true;
  };
  // Takes single-digit verses only, so v10 and up, c3 and b2 return -1 and take a free slot later;
  // "v5" gives 2 + 4 = 6.
  auto fixedLabel = [](const std::string& key) -> int {
    if (key.size() < 2 || key[0] == 'x')
      return -1;
    const std::string number = key.substr(1);
    if (key[0] == 'v' && number.size() == 1)
      return LabelFirstVerse + (number[0] - '1');
    if (key == "c1")
      return LabelRefrain;
    if (key == "c2")
      return LabelRefrain2;
    if (key == "b1")
      return LabelBridge;
    if (key == "i1")
      return LabelIntro;
    if (key == "o1")
      return LabelOutro;
    return -1;
  };
  // Fixed labels are assigned before any free slot, so an unknown section seen early cannot take a
  // verse slot that a later numbered verse needs.
  for (const std::string& key : keys) {
    const int label = fixedLabel(key);
    if (label >= 0 && !used[static_cast<size_t>(label)])
      take(key, label);
  }
  // A first pre-chorus takes Bridge only when no b1 has claimed it.
  for (const std::string& key : keys)
    if (key == "p1" && !labelOf.count(key) && !used[LabelBridge])
      take(key, LabelBridge);
  bool full = false; // no label left: the rest shares Strophe 9
  // Example: with v1, v2, c1 and "xtag", verses 2 and 3 are used, so xtag gets label 4, the first
  // free one after the highest used verse.
  for (const std::string& key : keys) {
    if (labelOf.count(key))
      continue;
    if (full) {
      labelOf[key] = LabelLastVerse;
      continue;
    }
    int highest = LabelFirstVerse - 1;
    for (int label = LabelFirstVerse; label <= LabelLastVerse; ++label)
      if (used[static_cast<size_t>(label)])
        highest = label;
    int label = -1;
    for (int l = highest + 1; l <= LabelLastVerse && label < 0; ++l)
      if (!used[static_cast<size_t>(l)])
        label = l;
    // Wraps to the lowest free verse when every verse above the highest used one is taken, for
    // example when v9 is used and v1 is not.
    for (int l = LabelFirstVerse; l <= LabelLastVerse && label < 0; ++l)
      if (!used[static_cast<size_t>(l)])
        label = l;
    for (int l : {LabelBridge, LabelRefrain2})
      if (label < 0 && !used[static_cast<size_t>(l)])
        label = l;
    if (label < 0)
      labelOf[key] = LabelLastVerse, full = true; // shared: its slides follow those of Strophe 9
    else
      take(key, label);
  }

  // Records which languages received text; both true makes the song bilingual.
  bool languages[2] = {false, false};
  for (const TSection& section : placed) {
    // labelOf holds a label for every key in placed, so this lookup never adds an entry.
    TAoS& list = song.Verses[static_cast<size_t>(labelOf[section.Key])][static_cast<size_t>(section.Language)];
    list.insert(list.end(), section.Slides.begin(), section.Slides.end());
    languages[section.Language] = true;
  }

  // The order: the file's sequence where it names sections the song has,
  // else the usual one for the labels it has.
  std::string order;
  std::string previousKey;
  // Keys of the sequence with no section in the song are skipped. Consecutive different keys whose
  // code starts with the same character give one position, while the same key repeated, such as a
  // refrain sung twice, stays repeated.
  for (const std::string& key : parsed.Sequence) {
    const auto it = labelOf.find(key);
    if (it == labelOf.end())
      continue;
    const std::string code = LowerAscii(LabelCode(it->second));
    // Two sections sharing one label (v1a, v1b) are one position.
    if (!order.empty() && order.back() == code[0] && key != previousKey)
      continue;
    order += code;
    previousKey = key;
  }
  // Without a usable sequence, AutoOrder builds one from the labels that have text in either
  // language.
  if (order.empty()) {
    std::array<bool, VerseLabels> labels{};
    for (int label = 0; label < VerseLabels; ++label)
      labels[static_cast<size_t>(label)] = !song.Verses[static_cast<size_t>(label)][0].empty() ||
                                           !song.Verses[static_cast<size_t>(label)][1].empty();
    order = AutoOrder(labels, false);
  }
  song.Order = order.substr(0, 255);
  const bool bilingual = languages[0] && languages[1];
  song.MultiOrder = bilingual ? BilingualOrder(song.Order) : std::string();
  // Bilingual songs get mode 2 when the first placed section is German and 3 when it is English;
  // otherwise the mode is 1 for English only and 0 for German only.
  song.LanguageMode = bilingual ? (placed.front().Language == 0 ? 2 : 3) : (languages[1] ? 1 : 0);

  // Our own export's exact texts (the reader took them only where the
  // file's own order still says the same).
  if (parsed.ExactOrder)
    song.Order = parsed.ExactOrder->substr(0, 255);
  if (parsed.ExactMultiOrder)
    song.MultiOrder = parsed.ExactMultiOrder->substr(0, 255);
  // An exact mode outside 0..3, the -1 default included, leaves the chosen mode in place.
  if (parsed.ExactLanguageMode >= 0 && parsed.ExactLanguageMode <= 3)
    song.LanguageMode = parsed.ExactLanguageMode;
  return true;
}

std::string DuplicateKey(const std::string& name, const std::string& lyrics) {
  // CleanLine removes every byte up to 0x20, so the 0x1D separator can appear only between the two
  // parts, and different splits of name and lyrics cannot give the same key.
  return CleanLine(name) + "\x1D" + CleanLine(lyrics);
}

std::string DuplicateKey(const TSongData& song) {
  // Turns the data into a temporary song so that the key uses the song's own lyric formatting,
  // which lets song data be compared with stored songs.
  TRef<TSong> made(NewSongFrom(song));
  return DuplicateKey(song.Name, made->FormatLyrics());
}

} // namespace halvyn
