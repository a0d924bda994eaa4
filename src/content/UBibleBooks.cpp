/*
 * Maps Bible book numbers to names and back, parses typed references into verse ranges, and
 * formats verse lists as short references. A constant table indexed by book number minus one feeds
 * every lookup. A lazily built index of folded name keys serves BibleBookFromName.
 * ParseBibleReference splits the input into a book part and a chapter part, checks the chapter
 * part's characters, resolves the book and then parses the ranges. FoldText and NameKey reduce
 * names to comparable keys, and FormatReference merges runs of consecutive verses in an ordered
 * list into ranges.
 */
#include "content/UBibleBooks.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "persistence/SQLite.h"
#include "platform/Utf8.h"

namespace halvyn {
namespace {

// One row of the book table. AddNames splits the "|" separated name fields into index keys, and
// Chapters bounds every chapter number ParseBibleReference accepts.
struct TBookInfo {
  // Osis is matched by BibleBookFromOsis and is also indexed as an English name, so "1Cor" typed
  // as a book name resolves too.
  const char* Osis;
  const char* German;
  const char* GermanShort; // further German names, separated by "|"
  const char* English;
  const char* EnglishShort;
  int Chapters;
};

// Index 0 is book 1.
constexpr TBookInfo Books[BibleBookMax] = {
    {"Gen", "1. Mose", "1Mo|1Mos|Genesis|Gen", "Genesis", "Gen|Ge|Gn", 50},
    {"Exod", "2. Mose", "2Mo|2Mos|Exodus|Ex", "Exodus", "Exod|Ex|Exo", 40},
    {"Lev", "3. Mose", "3Mo|3Mos|Levitikus|Lev", "Leviticus", "Lev|Lv", 27},
    {"Num", "4. Mose", "4Mo|4Mos|Numeri|Num", "Numbers", "Num|Nu|Nm", 36},
    {"Deut", "5. Mose", "5Mo|5Mos|Deuteronomium|Dtn", "Deuteronomy", "Deut|Dt|Deu", 34},
    {"Josh", "Josua", "Jos", "Joshua", "Josh|Jos", 24},
    {"Judg", "Richter", "Ri|Richt", "Judges", "Judg|Jdg", 21},
    {"Ruth", "Rut", "Rt|Ruth", "Ruth", "Ru|Rth", 4},
    {"1Sam", "1. Samuel", "1Sam|1Sa", "1 Samuel", "1Sam|1Sa|1Sm", 31},
    {"2Sam", "2. Samuel", "2Sam|2Sa", "2 Samuel", "2Sam|2Sa|2Sm", 24},
    {"1Kgs", "1. Könige", "1Kön|1Koen|1Kon", "1 Kings", "1Kgs|1Ki|1Kin", 22},
    {"2Kgs", "2. Könige", "2Kön|2Koen|2Kon", "2 Kings", "2Kgs|2Ki|2Kin", 25},
    {"1Chr", "1. Chronik", "1Chr|1Chron", "1 Chronicles", "1Chr|1Chron|1Ch", 29},
    {"2Chr", "2. Chronik", "2Chr|2Chron", "2 Chronicles", "2Chr|2Chron|2Ch", 36},
    {"Ezra", "Esra", "Esr", "Ezra", "Ezr", 10},
    {"Neh", "Nehemia", "Neh", "Nehemiah", "Neh", 13},
    {"Esth", "Ester", "Est|Esther", "Esther", "Esth|Est", 10},
    {"Job", "Hiob", "Hi|Ijob|Job", "Job", "Jb", 42},
    {"Ps", "Psalm", "Ps|Psalmen|Psalter", "Psalms", "Ps|Psa|Pss|Psalm", 150},
    {"Prov", "Sprüche", "Spr|Sprichwörter", "Proverbs", "Prov|Pr|Prv", 31},
    {"Eccl", "Prediger", "Pred|Koh|Kohelet", "Ecclesiastes", "Eccl|Ecc|Qoh", 12},
    {"Song", "Hoheslied", "Hld|Hohelied", "Song of Solomon", "Song|Song of Songs|SoS|Cant", 8},
    {"Isa", "Jesaja", "Jes", "Isaiah", "Isa|Is", 66},
    {"Jer", "Jeremia", "Jer", "Jeremiah", "Jer", 52},
    {"Lam", "Klagelieder", "Klgl|Kla", "Lamentations", "Lam", 5},
    {"Ezek", "Hesekiel", "Hes|Ez|Ezechiel", "Ezekiel", "Ezek|Eze|Ezk", 48},
    {"Dan", "Daniel", "Dan|Da", "Daniel", "Dan|Dn", 12},
    {"Hos", "Hosea", "Hos", "Hosea", "Hos", 14},
    {"Joel", "Joel", "Joel", "Joel", "Jl", 4},
    {"Amos", "Amos", "Am", "Amos", "Am", 9},
    {"Obad", "Obadja", "Ob|Obd", "Obadiah", "Obad|Ob", 1},
    {"Jonah", "Jona", "Jon", "Jonah", "Jon", 4},
    {"Mic", "Micha", "Mi", "Micah", "Mic", 7},
    {"Nah", "Nahum", "Nah", "Nahum", "Nah|Na", 3},
    {"Hab", "Habakuk", "Hab", "Habakkuk", "Hab", 3},
    {"Zeph", "Zefanja", "Zef|Zephanja", "Zephaniah", "Zeph|Zep", 3},
    {"Hag", "Haggai", "Hag", "Haggai", "Hag", 2},
    {"Zech", "Sacharja", "Sach", "Zechariah", "Zech|Zec", 14},
    {"Mal", "Maleachi", "Mal", "Malachi", "Mal", 4},
    {"Matt", "Matthäus", "Mt|Matth|Mat", "Matthew", "Matt|Mt", 28},
    {"Mark", "Markus", "Mk|Mark", "Mark", "Mk|Mrk", 16},
    {"Luke", "Lukas", "Lk|Luk", "Luke", "Lk|Luk", 24},
    {"John", "Johannes", "Joh", "John", "Jn|Jhn", 21},
    {"Acts", "Apostelgeschichte", "Apg", "Acts", "Ac|Act", 28},
    {"Rom", "Römer", "Röm|Rom", "Romans", "Rom|Ro", 16},
    {"1Cor", "1. Korinther", "1Kor|1Ko", "1 Corinthians", "1Cor|1Co", 16},
    {"2Cor", "2. Korinther", "2Kor|2Ko", "2 Corinthians", "2Cor|2Co", 13},
    {"Gal", "Galater", "Gal", "Galatians", "Gal", 6},
    {"Eph", "Epheser", "Eph", "Ephesians", "Eph", 6},
    {"Phil", "Philipper", "Phil", "Philippians", "Phil|Php", 4},
    {"Col", "Kolosser", "Kol", "Colossians", "Col", 4},
    {"1Thess", "1. Thessalonicher", "1Thess|1Th|1Thes", "1 Thessalonians", "1Thess|1Th|1Thes", 5},
    {"2Thess", "2. Thessalonicher", "2Thess|2Th|2Thes", "2 Thessalonians", "2Thess|2Th|2Thes", 3},
    {"1Tim", "1. Timotheus", "1Tim|1Ti", "1 Timothy", "1Tim|1Ti", 6},
    {"2Tim", "2. Timotheus", "2Tim|2Ti", "2 Timothy", "2Tim|2Ti", 4},
    {"Titus", "Titus", "Tit", "Titus", "Tit", 3},
    {"Phlm", "Philemon", "Phlm|Philem|Phm", "Philemon", "Phlm|Philem|Phm", 1},
    {"Heb", "Hebräer", "Hebr|Heb", "Hebrews", "Heb", 13},
    {"Jas", "Jakobus", "Jak", "James", "Jas|Jm", 5},
    {"1Pet", "1. Petrus", "1Petr|1Pt|1Pe", "1 Peter", "1Pet|1Pe|1Pt", 5},
    {"2Pet", "2. Petrus", "2Petr|2Pt|2Pe", "2 Peter", "2Pet|2Pe|2Pt", 3},
    {"1John", "1. Johannes", "1Joh|1Jo", "1 John", "1Jn|1Jo|1Jhn", 5},
    {"2John", "2. Johannes", "2Joh|2Jo", "2 John", "2Jn|2Jo|2Jhn", 1},
    {"3John", "3. Johannes", "3Joh|3Jo", "3 John", "3Jn|3Jo|3Jhn", 1},
    {"Jude", "Judas", "Jud", "Jude", "Jud|Jde", 1},
    {"Rev", "Offenbarung", "Offb|Off|Apk", "Revelation", "Rev|Re|Apocalypse", 22},
    {"Tob", "Tobit", "Tob|Tobias", "Tobit", "Tob|Tb", 14},
    {"Jdt", "Judit", "Jdt|Judith", "Judith", "Jdt|Jdth", 16},
    {"Wis", "Weisheit", "Weish", "Wisdom", "Wis|Wisd", 19},
    {"Sir", "Jesus Sirach", "Sir|Sirach", "Sirach", "Sir|Ecclus", 51},
    {"Bar", "Baruch", "Bar", "Baruch", "Bar", 6},
    {"1Macc", "1. Makkabäer", "1Makk|1Mak", "1 Maccabees", "1Macc|1Mac|1Ma", 16},
    {"2Macc", "2. Makkabäer", "2Makk|2Mak", "2 Maccabees", "2Macc|2Mac|2Ma", 15},
    {"AddEsth", "Stücke zu Ester", "StEst", "Additions to Esther", "AddEsth|EsthGr", 16},
    {"PrMan", "Gebet des Manasse", "GebMan|Manasse", "Prayer of Manasseh", "PrMan", 1},
};

// The base letter of a Latin-1 letter with a mark, or 0.
const char* FoldLatin1(char32_t c) {
  // 0xC0..0xFF; index c - 0xC0.
  static const char* const Table[64] = {
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // C0..CF
      "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss", // D0..DF
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // E0..EF
      "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "y", // F0..FF
  };
  // Code points outside 0xC0..0xFF, and the two nullptr entries, give nullptr; FoldText then keeps
  // the character as it is.
  return c >= 0xC0 && c <= 0xFF ? Table[c - 0xC0] : nullptr;
}

// A book name reduced to what matching compares: folded, without blanks and dots.
std::string NameKey(const std::string& name) {
  // The name is folded first, so "1. Könige", "1Koen" and "1Kon" all become the key "1kon": ö
  // becomes o, "oe" loses its e, and blanks and dots are dropped.
  std::string key;
  for (char c : FoldText(name))
    if (c != ' ' && c != '.' && c != '\t')
      key += c;
  return key;
}

// German and English map keys to book numbers. FullNames holds each book's German and English full
// names in table order, for prefix matching.
struct TNameIndex {
  std::map<std::string, int> German, English; // key -> book
  std::vector<std::pair<std::string, int>> FullNames;
};

// A field without "|" yields one key. For the last piece bar is npos, and substr takes the rest of
// the string.
void AddNames(std::map<std::string, int>& map, const std::string& names, int book) {
  size_t start = 0;
  for (;;) {
    const size_t bar = names.find('|', start);
    // emplace never overwrites, so when a key occurs twice in one map the first book added keeps
    // it. Empty keys cannot be found, because BibleBookFromName rejects an empty key before
    // looking.
    map.emplace(NameKey(names.substr(start, bar - start)), book);
    if (bar == std::string::npos)
      break;
    start = bar + 1;
  }
}

// Built once, on the first call, as a function-local static. OSIS identifiers go into the English
// map. A key present in both maps, such as "gen", is reported as German, because BibleBookFromName
// checks German first.
const TNameIndex& NameIndex() {
  static const TNameIndex index = [] {
    TNameIndex i;
    for (int b = 0; b < BibleBookMax; ++b) {
      const TBookInfo& info = Books[b];
      AddNames(i.German, info.German, b + 1);
      AddNames(i.German, info.GermanShort, b + 1);
      AddNames(i.English, info.English, b + 1);
      AddNames(i.English, info.EnglishShort, b + 1);
      AddNames(i.English, info.Osis, b + 1);
      i.FullNames.emplace_back(NameKey(info.German), b + 1);
      i.FullNames.emplace_back(NameKey(info.English), b + 1);
    }
    return i;
  }();
  return index;
}

// Only ASCII digits count, independent of the locale, unlike std::isdigit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses a decimal number at pos (at most 4 digits); -1 when there is none.
int Number(const std::string& s, size_t& pos) {
  int value = 0, digits = 0;
  while (pos < s.size() && IsDigit(s[pos])) {
    if (++digits > 4)
      return -1;
    value = value * 10 + (s[pos++] - '0');
  }
  return digits == 0 ? -1 : value;
}

} // namespace

// Valid numbers are 1..BibleBookMax; anything else gives an empty string.
std::string BibleBookName(int book, bool english) {
  if (book < 1 || book > BibleBookMax)
    return {};
  return english ? Books[book - 1].English : Books[book - 1].German;
}

std::string BibleBookOsis(int book) { return book >= 1 && book <= BibleBookMax ? Books[book - 1].Osis : ""; }

// A linear scan over folded keys, so "1cor" finds 1Cor. Empty or unknown input gives 0.
int BibleBookFromOsis(const std::string& osisId) {
  const std::string key = NameKey(osisId);
  for (int b = 0; b < BibleBookMax; ++b)
    if (NameKey(Books[b].Osis) == key)
      return b + 1;
  return 0;
}

// The lookup tries an exact German key first, then an exact English key, then a unique prefix of a
// full name. Keys shorter than three characters get only the exact lookups.
int BibleBookFromName(const std::string& name, bool* english) {
  const std::string key = NameKey(name);
  if (key.empty())
    return 0;
  const TNameIndex& index = NameIndex();
  const auto german = index.German.find(key);
  const auto eng = index.English.find(key);
  if (german != index.German.end()) {
    if (english)
      *english = false;
    return german->second;
  }
  if (eng != index.English.end()) {
    if (english)
      *english = true;
    return eng->second;
  }
  // A beginning of exactly one full name ("Philipp", "Offenb") also names it.
  if (key.size() >= 3) {
    // found stays 0 when nothing matches. Two different books make it 0 as well: "Phi" begins both
    // "philipper" (50) and "philemon" (57). Prefix matches of one book's German and English names,
    // such as "philipper" and "philippians", agree and count once.
    int found = 0;
    for (const auto& [full, book] : index.FullNames)
      if (full.compare(0, key.size(), key) == 0) {
        if (found != 0 && found != book)
          return 0;
        found = book;
      }
    // On this path *english is always set to false, also when only an English full name matched.
    if (english)
      *english = false;
    return found;
  }
  return 0;
}

int BibleChapterCount(int book) { return book >= 1 && book <= BibleBookMax ? Books[book - 1].Chapters : 0; }

// Works in two passes. The first lowercases ASCII byte by byte, decodes any other code point, maps
// Latin-1 letters through FoldLatin1 and U+1E9E to "ss", and re-encodes all other code points
// unchanged. The second drops the e after a, o or u.
std::string FoldText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
      ++pos;
      continue;
    }
    // NextCodePoint is expected to advance pos past the whole sequence it reads. Otherwise the
    // loop would not move on.
    const char32_t c = NextCodePoint(utf8, pos);
    if (const char* base = FoldLatin1(c))
      out += base;
    else if (c == 0x1E9E)
      out += "ss";
    else
      AppendUtf8(out, c);
  }
  // "ae", "oe" and "ue" are how umlauts are typed without them ("Roemer").
  std::string folded;
  folded.reserve(out.size());
  // Traces: "Größe" goes to "grosse" in the first pass and stays so; "groesse" loses the e after o
  // and gives "grosse". The rule also shortens words without umlauts: "israel" becomes "isral".
  // The skipped e is never checked itself, so "aee" gives "ae".
  for (size_t i = 0; i < out.size(); ++i) {
    folded += out[i];
    if ((out[i] == 'a' || out[i] == 'o' || out[i] == 'u') && i + 1 < out.size() && out[i + 1] == 'e')
      ++i;
  }
  return folded;
}

// A verse of 0 leaves that end open. For (3,16,4,2), chapter 3 verse 20 lies inside, 3,15 and 4,3
// do not, and a chapter outside 3..4 is always outside.
bool TVerseRange::Contains(int c, int v) const {
  if (c < FromChapter || c > ToChapter)
    return false;
  if (c == FromChapter && FromVerse != 0 && v < FromVerse)
    return false;
  if (c == ToChapter && ToVerse != 0 && v > ToVerse)
    return false;
  return true;
}

// Any early return before the book lookup keeps the default NotAReference, so the caller treats
// the text as search words.
TReferenceResult ParseBibleReference(const std::string& input) {
  TReferenceResult result;
  // Dashes of any kind become "-".
  std::string text;
  // The two three-byte sequences are the UTF-8 en and em dashes; i += 2 skips their remaining
  // bytes.
  for (size_t i = 0; i < input.size(); ++i) {
    if (input.compare(i, 3, "\xE2\x80\x93") == 0 || input.compare(i, 3, "\xE2\x80\x94") == 0) {
      text += '-';
      i += 2;
    } else {
      text += input[i];
    }
  }
  // The book: an optional number ("1", "1.", "I", "II") and a name up to the
  // first digit after the name's first letter.
  size_t firstLetter = std::string::npos;
  // Only digits, dots and blanks may come before the first letter. Any byte of 0x80 or above
  // counts as a letter, so "Römer" starts on its first byte.
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalpha(c) || c >= 0x80) {
      firstLetter = i;
      break;
    }
    if (!IsDigit(text[i]) && text[i] != '.' && text[i] != ' ' && text[i] != '\t')
      return result;
  }
  if (firstLetter == std::string::npos)
    return result;
  // The chapter part starts at the first digit after the first letter. Text with no such digit,
  // like "Johannes", is a search.
  size_t chapterStart = firstLetter;
  while (chapterStart < text.size() && !IsDigit(text[chapterStart]))
    ++chapterStart;
  if (chapterStart == text.size())
    return result;
  std::string bookText = text.substr(0, chapterStart);
  // "II Kor", "I John": Roman numbers before a name.
  {
    size_t i = 0;
    while (i < bookText.size() && bookText[i] == ' ')
      ++i;
    size_t j = i;
    while (j < bookText.size() && bookText[j] == 'I')
      ++j;
    if (j > i && j - i <= 3 && j < bookText.size() && (bookText[j] == ' ' || bookText[j] == '.'))
      bookText = std::to_string(j - i) + bookText.substr(j);
  }
  // The chapter part: digits and separators only, blanks dropped.
  std::string rest;
  for (char c : text.substr(chapterStart)) {
    if (c == ' ' || c == '\t')
      continue;
    // Only blanks are dropped here; other characters are kept for the parser below. Trailing dots,
    // commas and semicolons are then trimmed, so "Joh 3,16." ends as "3,16".
    if (!IsDigit(c) && c != ',' && c != ':' && c != '.' && c != '-' && c != ';')
      return result; // "Psalm 23 Vers" or words with numbers: a search
    rest += c;
  }
  while (!rest.empty() && (rest.back() == '.' || rest.back() == ',' || rest.back() == ';'))
    rest.pop_back();

  bool englishName = false;
  // The book is looked up only after the chapter part has passed the character check, so "Xyz 1,1"
  // is UnknownBook while "Xyz Vers 1" stays a search.
  const int book = BibleBookFromName(bookText, &englishName);
  if (book == 0) {
    result.Status = TReferenceParse::UnknownBook;
    result.Error = "Das Buch \xE2\x80\x9E" + std::string(bookText.substr(0, bookText.find_last_not_of(" .") + 1)) +
                   "\xE2\x80\x9C gibt es in der Bibel nicht.";
    return result;
  }
  // One colon anywhere switches the whole chapter part to English separators: "Rom 8:28,31-39"
  // reads 28 and 31-39 as verses of chapter 8, as "Röm 8,28.31-39" does the German way.
  const bool english = rest.find(':') != std::string::npos;
  const char chapterSep = english ? ':' : ',';
  const char listSep = english ? ',' : '.';
  const int chapters = BibleChapterCount(book);
  // Each call returns a copy of result with Invalid status and the quoted trimmed input.
  auto invalid = [&](const std::string& why) {
    result.Status = TReferenceParse::Invalid;
    result.Error = "Die Stelle \xE2\x80\x9E" + Trim(input) + "\xE2\x80\x9C ist ung\xC3\xBCltig: " + why;
    return result;
  };
  auto chapterOk = [&](int c) { return c >= 1 && c <= chapters; };
  std::vector<TVerseRange> ranges;
  size_t pos = 0;
  // Each pass parses one group and either ends at the end of rest or steps over a ";". The
  // trimming above makes sure a group never starts at the end.
  while (pos <= rest.size()) {
    // One group: "c", "c-c2", "c<sep>list".
    const int chapter = Number(rest, pos);
    if (chapter < 0)
      return invalid("eine Kapitelzahl fehlt.");
    if (!chapterOk(chapter))
      return invalid(BibleBookName(book, false) + " hat kein Kapitel " + std::to_string(chapter) + ".");
    // A bare chapter becomes the whole chapter (c,0,c,0).
    if (pos == rest.size() || rest[pos] == ';') {
      ranges.push_back({chapter, 0, chapter, 0});
    } else if (rest[pos] == '-') {
      ++pos;
      const int to = Number(rest, pos);
      if (to < 0 || !chapterOk(to))
        return invalid("das Ende des Bereichs fehlt oder ist kein Kapitel.");
      if (to < chapter)
        return invalid("der Bereich endet vor seinem Anfang.");
      if (pos < rest.size() && rest[pos] == chapterSep) {
        ++pos; // "Ps 23-24,3": to chapter 24, verse 3
        const int verse = Number(rest, pos);
        if (verse < 1)
          return invalid("eine Verszahl fehlt.");
        ranges.push_back({chapter, 0, to, verse});
      } else {
        ranges.push_back({chapter, 0, to, 0});
      }
    } else if (rest[pos] == chapterSep) {
      ++pos;
      for (;;) {
        const int verse = Number(rest, pos);
        if (verse < 1)
          return invalid("eine Verszahl fehlt.");
        TVerseRange range{chapter, verse, chapter, verse};
        if (pos < rest.size() && rest[pos] == '-') {
          ++pos;
          const int to = Number(rest, pos);
          if (to < 1)
            return invalid("das Ende des Bereichs fehlt.");
          if (pos < rest.size() && rest[pos] == chapterSep) {
            ++pos; // "Joh 3,16-4,2"
            const int toVerse = Number(rest, pos);
            if (toVerse < 1)
              return invalid("eine Verszahl fehlt.");
            if (!chapterOk(to))
              return invalid(BibleBookName(book, false) + " hat kein Kapitel " + std::to_string(to) + ".");
            range.ToChapter = to;
            range.ToVerse = toVerse;
          } else {
            range.ToVerse = to;
          }
          // Catches ranges that end before they start, such as "Joh 3,18-16".
          if (range.ToChapter < range.FromChapter ||
              (range.ToChapter == range.FromChapter && range.ToVerse < range.FromVerse))
            return invalid("der Bereich endet vor seinem Anfang.");
        }
        ranges.push_back(range);
        if (pos < rest.size() && rest[pos] == listSep) {
          ++pos;
          continue;
        }
        break;
      }
    } else {
      return invalid("unerwartetes Zeichen \xE2\x80\x9E" + std::string(1, rest[pos]) + "\xE2\x80\x9C.");
    }
    // "3,16;4,1" yields two ranges. A list separator of the other style, as in "3:16.18", is
    // rejected as an unexpected character.
    if (pos == rest.size())
      break;
    if (rest[pos] != ';')
      return invalid("unerwartetes Zeichen \xE2\x80\x9E" + std::string(1, rest[pos]) + "\xE2\x80\x9C.");
    ++pos;
  }
  result.Status = TReferenceParse::Ok;
  result.Reference.Book = book;
  result.Reference.Ranges = std::move(ranges);
  // English when a colon was used or the name is English-only.
  result.Reference.English = english || englishName;
  return result;
}

std::string FormatVersePlace(int chapter, int verse, bool english) {
  return std::to_string(chapter) + (english ? ":" : ",") + std::to_string(verse);
}

// Verses are taken in the given order, and each change of book starts a new "; " group, so a book
// that returns later is named again. An unknown book is written as "?".
std::string FormatReference(const std::vector<TVerseKey>& verses, bool english) {
  const std::string dash = "\xE2\x80\x93";
  const std::string listSep = english ? "," : ".";
  std::string out;
  size_t i = 0;
  while (i < verses.size()) {
    const int book = verses[i].Book;
    if (!out.empty())
      out += "; ";
    const std::string name = BibleBookName(book, english);
    out += (name.empty() ? "?" : name) + " ";
    int lastChapter = -1;
    bool firstRun = true;
    while (i < verses.size() && verses[i].Book == book) {
      // A run of following verses (across a chapter end when the next
      // chapter starts at verse 1).
      size_t j = i;
      // A run grows while the next verse is the following verse, or verse 1 of the following
      // chapter. For example, 3,36 followed by 4,1 forms the run "3,36–4,1".
      while (j + 1 < verses.size() && verses[j + 1].Book == book &&
             ((verses[j + 1].Chapter == verses[j].Chapter && verses[j + 1].Verse == verses[j].Verse + 1) ||
              (verses[j + 1].Chapter == verses[j].Chapter + 1 && verses[j + 1].Verse == 1)))
        ++j;
      const TVerseKey& a = verses[i];
      const TVerseKey& b = verses[j];
      // Within the chapter where the last run ended, runs are joined by the list separator and
      // show only the verse: 3,16, 3,17, 3,18 and 3,20 become "Johannes 3,16–18.20". A new chapter
      // gets "; " and a full place: "Johannes 3,16; 5,1".
      if (!firstRun)
        out += a.Chapter == lastChapter ? listSep : "; ";
      if (firstRun || a.Chapter != lastChapter)
        out += FormatVersePlace(a.Chapter, a.Verse, english);
      else
        out += std::to_string(a.Verse);
      if (j > i)
        out += dash + (b.Chapter == a.Chapter ? std::to_string(b.Verse) : FormatVersePlace(b.Chapter, b.Verse, english));
      lastChapter = b.Chapter;
      firstRun = false;
      i = j + 1;
    }
  }
  return out;
}

} // namespace halvyn
