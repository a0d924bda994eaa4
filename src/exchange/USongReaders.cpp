/*
 * Turns the bytes of a song file into a TParsedSong, reading OpenLyrics, OpenSong, SongSelect
 * .usr, ChordPro or plain text. ReadSongFile is the entry point: it decodes the text and rejects
 * binary or empty input. It then picks a format from the first non-blank character, the XML root
 * and the file extension, runs one reader and finishes with FinishSong. The XML readers work
 * through TXmlReader, which stops at a DTD or an entity reference. The line-based readers feed
 * blocks into TTextSections, which merges blocks with repeated text into one section and decides
 * the song's order.
 */
#include "exchange/USongReaders.h"

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <set>

#include "exchange/UTextDecode.h"

namespace halvyn {
namespace {

std::string S(const QString& text) { return text.toStdString(); }
std::string S(QStringView text) { return text.toString().toStdString(); }

// Only the bytes A to Z change, so the bytes of UTF-8 characters pass through untouched.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Lines at CR LF, LF or CR (text from XML has LF only).
TAoS Lines(const std::string& text) {
  // The result starts with one empty line, so empty text gives one empty line and a trailing break
  // gives a final empty line: "a\r\nb\n" becomes "a", "b" and "".
  TAoS lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// Only the part after the last slash or backslash is examined, and a name whose only dot is its
// first character has no extension: "Dir.v2/Song.XML" gives "xml", and ".profile" gives "".
std::string Extension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : LowerAscii(base.substr(dot + 1));
}

std::string BaseName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0)
    base.resize(dot);
  return base;
}

// German 0, English 1, another language 2, none -1.
int LanguageOfTag(const std::string& tag) {
  // Matching ignores case and surrounding blanks, so "DE-ch" gives 0 and " en_GB " gives 1.
  const std::string lower = LowerAscii(CleanLine(tag));
  if (lower.empty())
    return -1;
  if (lower == "de" || StartsWith(lower, "de-") || StartsWith(lower, "de_") || lower == "deu" || lower == "ger")
    return 0;
  if (lower == "en" || StartsWith(lower, "en-") || StartsWith(lower, "en_") || lower == "eng")
    return 1;
  return 2;
}

// A descriptive field never grows beyond this by repeated entries.
constexpr size_t MaxJoinedField = 2000;

// The limit is checked before appending, so a field can end up longer than MaxJoinedField by the
// last value added; a value equal to one already present after CleanLine is dropped.
void AddTo(std::string& field, const std::string& value, const std::string& separator) {
  const std::string clean = CleanLine(value);
  if (clean.empty() || field.size() >= MaxJoinedField)
    return;
  // The same name as words and as music author is one author.
  for (const std::string& present : Split(field, separator))
    if (present == clean)
      return;
  field += (field.empty() ? "" : separator) + clean;
}

// Sections of a text format, where sections have no unique names: a block
// without heading gets a key of its own, and a block with the same text as
// an earlier one is that section again (a refrain written out each time).
class TTextSections {
public:
  explicit TTextSections(TParsedSong& song) : FSong(song) {}

  // Starts a section with that key (empty: a block without heading).
  void Start(const std::string& key) {
    // Starting a section always closes the one before it, so nothing carries over from one section
    // to the next.
    End();
    FKey = key;
    FOpen = true;
  }
  void Line(const std::string& line) {
    if (!FOpen)
      Start(std::string());
    // The collected text is split into slides only in End, through SlidesOf.
    FText += line + "\r\n";
  }
  // A blank line: a slide break inside a section with a heading, the end of
  // a block without one.
  void Blank() {
    if (!FOpen)
      return;
    // A block without a heading ends at its first blank line, while a headed section keeps the
    // blank line in its text.
    if (FKey.empty())
      End();
    else
      FText += "\r\n";
  }
  // A reference to a section sung again ({chorus}).
  void Repeat(const std::string& key) {
    // The key is added to the order even if no section with that key has been read yet.
    End();
    FSequence.push_back(key);
  }
  void End() {
    if (!FOpen)
      return;
    FOpen = false;
    const TAoS slides = SlidesOf(FText);
    FText.clear();
    if (slides.empty()) {
      // A heading without text: sung where it stands if the section exists.
      if (!FKey.empty())
        FSequence.push_back(FKey);
      return;
    }
    // Looked up by text, so that a file of many blocks stays quick.
    const std::string text = Join("\r\n\r\n", slides);
    const auto same = FByText.find(text);
    // Text seen before counts as the same section only for an unnamed block or a block with the
    // same key; a differently headed block with identical text becomes a section of its own.
    if (same != FByText.end() && (FKey.empty() || FKey == same->second)) {
      FSequence.push_back(same->second);
      return;
    }
    std::string key = FKey;
    // A second, different section under one heading gets a place of its own.
    if (key.empty() || FKeys.count(key))
      key = "x" + key + "#" + std::to_string(++FCount);
    FSong.Sections.push_back({key, -1, slides});
    FKeys.insert(key);
    FByText.emplace(text, key);
    FSequence.push_back(key);
  }
  // Ends the last section and gives the song its order: the file's own when
  // a section is sung twice; none (the usual order) when a refrain written
  // once stands among several verses; else the sections in file order.
  void Finish() {
    End();
    // The order is repeated when any key occurs more than once in FSequence.
    std::map<std::string, int> count;
    bool repeated = false;
    for (const std::string& key : FSequence)
      repeated = repeated || ++count[key] > 1;
    int refrains = 0, verses = 0;
    // Keys are never empty here because End replaces an empty key. Keys beginning with 'c' count
    // as refrains and every other key, including the generated "x" keys, counts as a verse; so v1,
    // c1 and v2, each sung once, give an empty order.
    for (const TSection& section : FSong.Sections) {
      refrains += section.Key[0] == 'c' ? 1 : 0;
      verses += section.Key[0] == 'c' ? 0 : 1;
    }
    if (!repeated && refrains > 0 && verses > 1)
      FSong.Sequence.clear();
    else
      FSong.Sequence = FSequence;
  }

private:
  TParsedSong& FSong;
  std::string FKey, FText;
  bool FOpen = false;
  int FCount = 0;
  std::vector<std::string> FSequence;
  std::set<std::string> FKeys;                   // keys of the sections so far
  std::map<std::string, std::string> FByText;    // a section's slides -> its key
};

// ---- XML ----

// A reader over text, refusing a document type declaration.
class TXmlReader {
public:
  explicit TXmlReader(const std::string& text) : R(QString::fromStdString(text)) {
    // Namespace processing is switched on so that RootName can read the root element's namespace
    // URI.
    R.setNamespaceProcessing(true);
  }
  // The next token; false at the end or on an error (Reason set).
  bool Next() {
    if (R.atEnd())
      return false;
    const auto token = R.readNext();
    if (token == QXmlStreamReader::DTD) {
      Reason = "enthält eine Dokumenttyp-Deklaration (DTD); sie wird aus Sicherheitsgründen nicht gelesen";
      return false;
    }
    // Any entity reference token ends reading with an error; the document is not read further.
    if (token == QXmlStreamReader::EntityReference) {
      Reason = "enthält einen Verweis auf eine unbekannte Entität";
      return false;
    }
    if (token == QXmlStreamReader::Invalid || R.hasError()) {
      // The reason carries the reader's line number and tells a truncated file apart from other
      // XML errors.
      Reason = "XML-Fehler in Zeile " + std::to_string(R.lineNumber()) + ": ";
      if (R.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        Reason += "die Datei endet mitten im Dokument (unvollständig)";
      else
        Reason += "kein wohlgeformtes XML (" + S(R.errorString()) + ")";
      return false;
    }
    return true;
  }
  // Failure is judged by Reason alone, so a Next that returns false at a normal end does not count
  // as a failure.
  bool Failed() const { return !Reason.empty(); }
  std::string Name() const { return S(R.name()); }
  std::string Attribute(const char* name) const { return S(R.attributes().value(QLatin1String(name))); }
  // The text of the current element and all its children; false on an error.
  bool Text(std::string& text) {
    text.clear();
    int depth = 1;
    while (depth > 0 && Next()) {
      if (R.isStartElement())
        ++depth;
      else if (R.isEndElement())
        --depth;
      else if (R.isCharacters())
        text += S(R.text());
    }
    return !Failed();
  }
  bool Skip() {
    std::string ignored;
    return Text(ignored);
  }
  // The stream reader is public so that the readers can inspect the current token directly.
  QXmlStreamReader R;
  std::string Reason;
};

// The scan stops at the first <properties> element directly under the root. The namespace test
// only looks for "openlyrics" inside the root's namespace URI, and an XML error simply ends the
// scan with whatever root was found.
std::string RootName(const std::string& text, bool& hasProperties, bool& openLyricsNamespace) {
  TXmlReader xml(text);
  std::string root;
  int depth = 0;
  hasProperties = false;
  openLyricsNamespace = false;
  while (xml.Next()) {
    if (xml.R.isStartElement()) {
      ++depth;
      if (depth == 1) {
        root = xml.Name();
        openLyricsNamespace = xml.R.namespaceUri().contains(QLatin1String("openlyrics"));
      } else if (depth == 2 && xml.Name() == "properties") {
        hasProperties = true;
        break;
      }
    } else if (xml.R.isEndElement()) {
      --depth;
    }
  }
  return root;
}

// A line of lyrics from XML character data: a run of white space that holds
// a line break or tab is formatting (one blank inside the line, nothing at
// its ends); blanks of the line itself are kept.
std::string XmlLineText(const std::string& raw) {
  std::string out;
  size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\r' || raw[i] == '\n') {
      size_t j = i;
      bool formatting = false;
      while (j < raw.size() && (raw[j] == ' ' || raw[j] == '\t' || raw[j] == '\r' || raw[j] == '\n'))
        formatting = formatting || raw[j] != ' ', ++j;
      if (!formatting)
        out.append(raw, i, j - i);
      else if (!out.empty() && j < raw.size())
        out += ' ';
      i = j;
    } else {
      out += raw[i++];
    }
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

// The lines of one <lines> element: <br/> and each <line> end a line;
// chords keep only their text, comments and instrument marks go; breaks in
// the raw text are formatting and count as blanks.
bool ReadLinesElement(TXmlReader& xml, std::string& slide) {
  // Expects to be called just after the start of <lines>, with slide empty; depth 1 stands for
  // that element. Lines are collected with "\n" here and converted to CRLF at the end.
  std::string current;
  auto endLine = [&] {
    slide += XmlLineText(current) + "\n";
    current.clear();
  };
  int depth = 1;
  while (depth > 0 && xml.Next()) {
    if (xml.R.isStartElement()) {
      const std::string name = xml.Name();
      // Comment and instrument elements are consumed whole, so their text never reaches the line;
      // chord elements only raise depth, so their character data stays in the line.
      if (name == "comment" || name == "instrument") {
        if (!xml.Skip())
          return false;
        continue;
      }
      if (name == "br") {
        // For an empty <br/>, Skip just consumes its end element.
        endLine();
        if (!xml.Skip())
          return false;
        continue;
      }
      ++depth;
    } else if (xml.R.isEndElement()) {
      --depth;
      if (depth >= 1 && xml.Name() == "line")
        endLine();
    } else if (xml.R.isCharacters()) {
      current += S(xml.R.text());
    }
  }
  // Text after the last break or <line> is kept only if it still holds something once its
  // formatting is removed.
  if (!XmlLineText(current).empty())
    endLine();
  // An empty line inside a slide would split it; a lines element is one slide.
  std::string joined;
  // Empty lines are dropped, so two breaks in a row do not leave an empty line that would later
  // split the slide.
  for (const std::string& line : Split(slide, "\n"))
    if (!line.empty())
      joined += line + "\r\n";
  slide = joined;
  return !xml.Failed();
}

} // namespace

std::string PlainOrder(std::string text) {
  // Every byte outside printable ASCII becomes '?', including each byte of a multibyte UTF-8
  // character, and the result is cut to 255 bytes.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      c = '?';
  return text.substr(0, 255);
}

std::string OpenLyricsName(int label) {
  switch (label) {
  case 0:
    return "i";
  case 1:
    return "c";
  case 11:
    return "b";
  case 12:
    return "c2";
  case 13:
    return "e";
  default:
    // Labels 2 to 10 map to "v1" to "v9"; any label not listed gives an empty string.
    return label >= 2 && label <= 10 ? "v" + std::to_string(label - 1) : std::string();
  }
}

std::string VerseOrderOf(const std::string& order) {
  std::string result;
  for (const char c : order) {
    // Each character of the order is looked up as a single label, and characters with a negative
    // label or a label not below VerseLabels are dropped.
    const int label = LabelIndexOf(std::string(1, c));
    if (label < 0 || label >= VerseLabels)
      continue;
    result += (result.empty() ? "" : " ") + OpenLyricsName(label);
  }
  return result;
}

bool ReadOpenLyrics(const std::string& text, TParsedSong& song, std::string& reason) {
  TXmlReader xml(text);
  std::vector<std::string> titles, themes, comments, songbooks;
  std::string authors, translator, copyright, released, publisher, verseOrder;
  bool hasReleased = false, hasVerseOrder = false;
  std::optional<std::string> exactOrder;
  // The path holds only elements entered without being consumed; elements read whole through Text
  // or Skip are never pushed, so each end element seen here belongs to a pushed element.
  std::vector<std::string> path;
  while (xml.Next()) {
    if (xml.R.isEndElement()) {
      if (!path.empty())
        path.pop_back();
      continue;
    }
    if (!xml.R.isStartElement())
      continue;
    const std::string name = xml.Name();
    const std::string parent = path.empty() ? std::string() : path.back();
    std::string value;
    // The first start element must be <song>; any other root ends reading at once.
    if (path.empty() && name != "song") {
      reason = "keine OpenLyrics-Datei (Wurzelelement <" + name + ">)";
      return false;
    }
    // Every element is matched by its name together with its parent, so a <title> anywhere else is
    // not taken as a title.
    if (parent == "titles" && name == "title") {
      if (!xml.Text(value))
        break;
      titles.push_back(value);
    } else if (parent == "authors" && name == "author") {
      const std::string type = LowerAscii(xml.Attribute("type"));
      if (!xml.Text(value))
        break;
      // Authors of type "translation" go to the translator, and all others are joined into authors
      // with ", ", with exact repeats dropped.
      AddTo(type == "translation" ? translator : authors, value, ", ");
    } else if (parent == "properties" && (name == "copyright" || name == "ccliNo" || name == "released" ||
                                          name == "publisher" || name == "verseOrder")) {
      if (!xml.Text(value))
        break;
      if (name == "copyright")
        copyright = value;
      else if (name == "ccliNo")
        song.Fields[FieldCCLI] = value;
      else if (name == "released")
        released = value, hasReleased = true;
      else if (name == "publisher")
        publisher = value;
      else
        verseOrder = value, hasVerseOrder = true;
    } else if (parent == "songbooks" && name == "songbook") {
      // Songbook name and entry number are joined into one entry, and an entry that is blank after
      // cleaning is dropped.
      const std::string entry = CleanLine(xml.Attribute("name") + " " + xml.Attribute("entry"));
      if (!xml.Skip())
        break;
      if (!entry.empty())
        songbooks.push_back(entry);
    } else if (parent == "themes" && name == "theme") {
      if (!xml.Text(value))
        break;
      themes.push_back(CleanLine(value));
    } else if (parent == "comments" && name == "comment") {
      if (!xml.Text(value))
        break;
      comments.push_back(value);
    } else if (parent == "lyrics" && name == "verse") {
      // The section's key comes from the verse name and its language from the lang attribute; each
      // <lines> element becomes one slide, and any other nested element is only counted for depth.
      TSection section{SectionKeyOfName(xml.Attribute("name")), LanguageOfTag(xml.Attribute("lang")), {}};
      int depth = 1;
      while (depth > 0 && xml.Next()) {
        if (xml.R.isStartElement() && xml.Name() == "lines") {
          std::string slide;
          if (!ReadLinesElement(xml, slide))
            break;
          section.Slides.push_back(slide);
        } else if (xml.R.isStartElement()) {
          ++depth;
        } else if (xml.R.isEndElement()) {
          --depth;
        }
      }
      // A failure inside the verse also ends the outer loop, so a broken document never yields a
      // partial section.
      if (xml.Failed())
        break;
      song.Sections.push_back(std::move(section));
    } else if (parent == "lyrics" || (parent == "properties" && name != "titles" && name != "authors" &&
                                      name != "songbooks" && name != "themes" && name != "comments")) {
      // Tempo, key, instrument parts and the like carry nothing for a slide.
      if (!xml.Skip())
        break;
    } else {
      path.push_back(name);
    }
  }
  if (xml.Failed()) {
    reason = xml.Reason;
    return false;
  }
  // A document with neither titles nor verses is rejected even if it is well-formed.
  if (song.Sections.empty() && titles.empty()) {
    reason = "keine OpenLyrics-Datei (weder Titel noch Strophen)";
    return false;
  }

  // Our own comments come first; the first of each kind counts, so that a
  // comment of the operator's that happens to start the same way stays one.
  std::string comment;
  bool bibleRef = false, administrator = false;
  // Marker comments are matched in order; each kind is taken only once, and every other comment is
  // joined into the comment field with CRLF.
  for (const std::string& raw : comments) {
    const std::string line = CleanLine(raw);
    // The order texts are taken as written: a blank in them is a position.
    if (StartsWith(raw, ExactOrderComment) && !exactOrder)
      exactOrder = PlainOrder(raw.substr(ExactOrderComment.size()));
    else if (StartsWith(raw, ExactMultiOrderComment) && !song.ExactMultiOrder)
      song.ExactMultiOrder = PlainOrder(raw.substr(ExactMultiOrderComment.size()));
    else if (StartsWith(line, ExactModeComment) && line.size() == ExactModeComment.size() + 1 &&
             line.back() >= '0' && line.back() <= '3' && song.ExactLanguageMode < 0)
      song.ExactLanguageMode = line.back() - '0';
    else if (StartsWith(line + " ", BibleRefComment) && !bibleRef)
      song.Fields[FieldBibleRef] = line.substr(std::min(line.size(), BibleRefComment.size())), bibleRef = true;
    else if (StartsWith(line + " ", AdministratorComment) && !administrator)
      song.Fields[FieldAdministrator] = line.substr(std::min(line.size(), AdministratorComment.size())),
      administrator = true;
    else
      comment += (comment.empty() ? "" : "\r\n") + CleanLines(raw);
  }
  song.Fields[FieldComment] = comment;
  if (!titles.empty())
    song.Title = titles.front();
  for (size_t i = 1; i < titles.size(); ++i)
    AddTo(song.Fields[FieldAka], titles[i], "; ");
  song.Fields[FieldAuthors] = authors;
  song.Fields[FieldTranslator] = translator;
  std::string year, holder;
  if (hasReleased) {
    year = CleanLine(released);
    holder = CleanLine(copyright);
    if (!year.empty() && StartsWith(holder, year + " "))
      holder = CleanLine(holder.substr(year.size()));
    else if (holder == year)
      holder.clear();
  } else {
    SplitCopyright(copyright, year, holder);
  }
  song.Fields[FieldYear] = year;
  song.Fields[FieldPublisher] = holder;
  const std::string cleanPublisher = CleanLine(publisher);
  if (holder.empty())
    song.Fields[FieldPublisher] = cleanPublisher;
  else if (cleanPublisher != holder && song.Fields[FieldAdministrator].empty())
    song.Fields[FieldAdministrator] = cleanPublisher;
  for (const std::string& book : songbooks)
    AddTo(song.Fields[FieldSource], book, "; ");
  for (const std::string& theme : themes)
    AddTo(song.Fields[FieldGenre], theme, "; ");


  if (hasVerseOrder)
    for (const std::string& token : Split(CleanLine(verseOrder), " "))
      if (!token.empty())
        song.Sequence.push_back(SectionKeyOfName(token));
  // Our exact order counts only while the file's verseOrder is still the one
  // written with it (another program may have changed the order since).
  if (exactOrder && VerseOrderOf(*exactOrder) == CleanLine(verseOrder))
    song.ExactOrder = exactOrder;
  return true;
}

bool ReadOpenSong(const std::string& text, TParsedSong& song, std::string& reason) {
  TXmlReader xml(text);
  std::string lyrics, presentation, copyright, hymnNumber;
  int depth = 0;
  // Every child of the root is read whole through Text, so only direct children of <song> are
  // recognised; the decrement balances the end element that Text consumed.
  while (xml.Next()) {
    if (xml.R.isEndElement()) {
      --depth;
      continue;
    }
    if (!xml.R.isStartElement())
      continue;
    ++depth;
    const std::string name = xml.Name();
    if (depth == 1) {
      if (name != "song") {
        reason = "keine OpenSong-Datei (Wurzelelement <" + name + ">)";
        return false;
      }
      continue;
    }
    std::string value;
    if (!xml.Text(value))
      break;
    --depth;
    if (name == "title")
      song.Title = value;
    else if (name == "author")
      song.Fields[FieldAuthors] = value;
    else if (name == "copyright")
      copyright = value;
    else if (name == "ccli")
      song.Fields[FieldCCLI] = value;
    else if (name == "presentation")
      presentation = value;
    else if (name == "hymn_number")
      hymnNumber = value;
    else if (name == "theme" || name == "alttheme")
      AddTo(song.Fields[FieldGenre], value, "; ");
    else if (name == "aka")
      song.Fields[FieldAka] = value;
    else if (name == "lyrics")
      lyrics = value;
  }
  if (xml.Failed()) {
    reason = xml.Reason;
    return false;
  }
  SplitCopyright(copyright, song.Fields[FieldYear], song.Fields[FieldPublisher]);
  song.Fields[FieldSource] = hymnNumber;

  // Lyrics: "[V1]" headings, lyric lines starting with a blank, chord lines
  // with ".", comments with ";", "||" or "---" slide breaks, "|" a line
  // break; under a heading without number ("[V]") a line starting with a
  // digit belongs to that numbered verse.
  std::vector<std::string> order;
  std::map<std::string, std::string> texts;
  std::string key, kindOnly;
  // Keys keep the order in which they first appear, and a key that appears again adds its lines to
  // the same text.
  auto add = [&](const std::string& k, const std::string& line) {
    if (!texts.count(k))
      order.push_back(k);
    texts[k] += line + "\r\n";
  };
  for (std::string line : Lines(lyrics)) {
    const std::string trimmed = CleanLine(line);
    if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
      const std::string name = trimmed.substr(1, trimmed.size() - 2);
      key = SectionKeyOfName(name);
      // A heading with no digit that does not give an "x" key remembers the first letter of its
      // key. If that letter is 'v', the line "2 Text" below it goes to "v2" as "Text", because the
      // digit is removed and then the leading blank too.
      const bool numbered = std::any_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
      kindOnly = numbered || key[0] == 'x' ? std::string() : key.substr(0, 1);
      continue;
    }
    // The raw first character decides here, so a chord or comment line indented by a blank is kept
    // as lyrics.
    if (!line.empty() && (line[0] == '.' || line[0] == ';'))
      continue;
    // Lyrics before any heading belong to "v1".
    if (key.empty())
      key = "v1";
    // A slide break is stored as an empty line within the current key.
    if (trimmed == "||" || trimmed == "---" || trimmed == "-!!") {
      add(key, "");
      continue;
    }
    std::string target = key;
    if (!kindOnly.empty() && !line.empty() && line[0] >= '1' && line[0] <= '9') {
      target = kindOnly + line.substr(0, 1);
      line = line.substr(1);
    }
    // "||" inside a line becomes a slide break and "|" a line break, and underscores are removed.
    line = Replace(Replace(line, "||", "\r\n\r\n"), "|", "\r\n");
    line = Replace(line, "_", "");
    // Only one leading blank is removed, so any further indentation stays.
    if (!line.empty() && line[0] == ' ')
      line.erase(0, 1);
    add(target, line);
  }
  // Each key becomes one section whose whole text is a single entry, with no language (-1).
  for (const std::string& k : order)
    song.Sections.push_back({k, -1, {texts[k]}});
  for (const std::string& token : Split(CleanLine(presentation), " "))
    if (!token.empty())
      song.Sequence.push_back(SectionKeyOfName(token));
  return true;
}

void ReadChordPro(const std::string& text, TParsedSong& song) {
  TTextSections sections(song);
  std::string lastChorus = "c1";
  bool skipping = false; // inside a tab, grid or other non-lyric block
  std::string heading;   // a section name given by a comment, for the next block
  for (const std::string& raw : Lines(text)) {
    const std::string line = CleanLine(raw);
    // Lines starting with '#' are skipped as comments, even inside a section.
    if (!line.empty() && line[0] == '#')
      continue;
    if (!line.empty() && line.front() == '{') {
      const size_t close = line.find('}');
      // The directive's name and value are split at the first colon or blank: "{soc: Refrain 2}"
      // gives the name "soc" and the value "Refrain 2".
      std::string inner = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      std::string name = inner, value;
      const size_t colon = inner.find_first_of(": ");
      if (colon != std::string::npos) {
        name = inner.substr(0, colon);
        value = CleanLine(inner.substr(colon + 1));
      }
      name = LowerAscii(CleanLine(name));
      // label="Verse 2" as well as a plain label.
      if (StartsWith(value, "label=")) {
        value = value.substr(6);
        // The first and last characters are removed as quotes whenever the value starts with a
        // quote: label="Verse 2" gives Verse 2.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
          value = value.substr(1, value.size() - 2);
      }
      auto sectionKey = [&](const std::string& fallback) {
        if (value.empty())
          return fallback;
        const auto key = SectionKeyOfHeading(value);
        // A heading that SectionKeyOfHeading does not recognise gets an "x" key made from the
        // lowercased heading.
        return key ? *key : "x" + LowerAscii(value);
      };
      if (skipping) {
        // Inside a skipped block only a directive starting with "end_of_" or "eo" ends the skip;
        // every other directive is ignored.
        skipping = !StartsWith(name, "end_of_") && !StartsWith(name, "eo");
        continue;
      }
      if (name == "title" || name == "t")
        song.Title = value;
      else if (name == "subtitle" || name == "st" || name == "alttitle")
        AddTo(song.Fields[FieldAka], value, "; ");
      else if (name == "artist" || name == "composer" || name == "lyricist" || name == "author")
        AddTo(song.Fields[FieldAuthors], value, ", ");
      else if (name == "copyright") {
        std::string year, holder;
        SplitCopyright(value, year, holder);
        if (song.Fields[FieldYear].empty())
          song.Fields[FieldYear] = year;
        song.Fields[FieldPublisher] = holder;
      } else if (name == "year")
        song.Fields[FieldYear] = value;
      else if (name == "ccli")
        song.Fields[FieldCCLI] = value;
      else if (name == "album")
        song.Fields[FieldSource] = value;
      else if (name == "start_of_verse" || name == "sov")
        sections.Start(sectionKey(""));
      else if (name == "start_of_chorus" || name == "soc") {
        // The latest chorus key is remembered so that {chorus} can repeat it.
        lastChorus = sectionKey("c1");
        sections.Start(lastChorus);
      } else if (name == "start_of_bridge" || name == "sob")
        sections.Start(sectionKey("b1"));
      else if (StartsWith(name, "end_of_") || name == "eov" || name == "eoc" || name == "eob")
        sections.End();
      else if (name == "chorus")
        sections.Repeat(lastChorus);
      else if (StartsWith(name, "start_of_") || name == "sot" || name == "sog")
        skipping = true, sections.End();
      else if (name == "comment" || name == "c" || name == "ci" || name == "cb" || name == "comment_italic" ||
               name == "comment_box") {
        // A comment that names a section ("{c: Chorus}") heads the next block.
        if (const auto key = SectionKeyOfHeading(value)) {
          sections.End();
          heading = *key;
        }
      }
      continue;
    }
    if (skipping)
      continue;
    if (line.empty()) {
      sections.Blank();
      continue;
    }
    // Chords in brackets go; what remains is the lyric line.
    std::string lyric;
    // Bracket depth is counted so that nested brackets go too, and a ']' with no open bracket
    // stays in the lyric: "[G]Amazing [D]grace" gives "Amazing grace".
    int depth = 0;
    for (const char c : raw) {
      if (c == '[')
        ++depth;
      else if (c == ']' && depth > 0)
        --depth;
      else if (depth == 0)
        lyric += c;
    }
    // A line that held only chords is dropped without counting as blank, so it does not end a
    // block.
    if (CleanLine(lyric).empty())
      continue;
    // A heading taken from a comment starts its section only at the next lyric line.
    if (!heading.empty()) {
      sections.Start(heading);
      heading.clear();
    }
    sections.Line(lyric);
  }
  sections.Finish();
}

bool ReadSongSelectUsr(const std::string& text, TParsedSong& song, std::string& reason) {
  std::map<std::string, std::string> values;
  std::string number;
  bool inSong = false;
  for (const std::string& raw : Lines(text)) {
    const std::string line = CleanLine(raw);
    // Only lines within "[S ...]" sections are read, and the digits of each such header are
    // appended to the number. Keys are lowercased, values stay raw, and a later key replaces an
    // earlier one.
    if (StartsWith(line, "[")) {
      inSong = StartsWith(line, "[S ");
      if (inSong)
        for (const char c : line)
          if (c >= '0' && c <= '9')
            number += c;
      continue;
    }
    const size_t equals = raw.find('=');
    if (!inSong || equals == std::string::npos)
      continue;
    values[LowerAscii(CleanLine(raw.substr(0, equals)))] = raw.substr(equals + 1);
  }
  if (!values.count("words")) {
    reason = "keine SongSelect-Datei (kein Abschnitt mit Words=)";
    return false;
  }
  song.Title = values["title"];
  // Authors separated by "|" are rejoined with ", ".
  song.Fields[FieldAuthors] = CleanLine(Replace(Replace(values["author"], " | ", ", "), "|", ", "));
  SplitCopyright(values["copyright"], song.Fields[FieldYear], song.Fields[FieldPublisher]);
  song.Fields[FieldAdministrator] = values["admin"];
  song.Fields[FieldGenre] = CleanLine(Replace(values["themes"], "/t", "; "));
  song.Fields[FieldCCLI] = number;
  // Fields and Words are parallel lists separated by "/t", and lines inside a word block are
  // separated by "/n". A block without a recognised heading starts an unnamed section, which
  // merges with an earlier block of the same text.
  const TAoS fields = Split(values["fields"], "/t");
  const TAoS words = Split(values["words"], "/t");
  TTextSections sections(song);
  for (size_t i = 0; i < words.size(); ++i) {
    const auto key = i < fields.size() ? SectionKeyOfHeading(fields[i]) : std::nullopt;
    sections.Start(key ? *key : std::string());
    for (const std::string& line : Split(words[i], "/n"))
      sections.Line(line);
  }
  sections.Finish();
  return true;
}

void ReadTextSong(const std::string& text, TParsedSong& song) {
  TAoS lines = Lines(text);
  size_t first = 0;
  while (first < lines.size() && CleanLine(lines[first]).empty())
    ++first;
  // A first line alone in its block, short and no heading, is the title.
  if (first < lines.size() && (first + 1 >= lines.size() || CleanLine(lines[first + 1]).empty()) &&
      CleanLine(lines[first]).size() <= 100 && !SectionKeyOfHeading(lines[first])) {
    bool more = false;
    for (size_t i = first + 1; i < lines.size() && !more; ++i)
      more = !CleanLine(lines[i]).empty();
    if (more) {
      song.Title = lines[first];
      ++first;
    }
  }
  // The SongSelect footer: from the line with the song number to the end.
  size_t footer = lines.size();
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string lower = LowerAscii(CleanLine(lines[i]));
    // The footer starts at the first line beginning with a CCLI song number text.
    if (StartsWith(lower, "ccli song") || StartsWith(lower, "ccli-liednummer") || StartsWith(lower, "ccli-lied")) {
      footer = i;
      // The author line may stand just before the number.
      if (i > 0 && !CleanLine(lines[i - 1]).empty() && i - 1 > first && i >= 2 && CleanLine(lines[i - 2]).empty())
        footer = i - 1;
      break;
    }
  }
  TTextSections sections(song);
  for (size_t i = first; i < footer; ++i) {
    const std::string line = CleanLine(lines[i]);
    if (line.empty()) {
      sections.Blank();
      continue;
    }
    // A heading counts only at the start of a block; the same words inside a block stay a lyric
    // line.
    const bool blockStart = i == first || CleanLine(lines[i - 1]).empty();
    if (const auto key = blockStart ? SectionKeyOfHeading(line) : std::nullopt) {
      sections.Start(*key);
      continue;
    }
    sections.Line(lines[i]);
  }
  sections.Finish();
  for (size_t i = footer; i < lines.size(); ++i) {
    const std::string line = CleanLine(lines[i]);
    const std::string lower = LowerAscii(line);
    if (line.empty())
      continue;
    // The song number is built from every digit in the line.
    if (StartsWith(lower, "ccli song") || StartsWith(lower, "ccli-lied")) {
      std::string digits;
      for (const char c : line)
        if (c >= '0' && c <= '9')
          digits += c;
      song.Fields[FieldCCLI] = digits;
    } else if (StartsWith(line, "\xC2\xA9") || StartsWith(lower, "copyright") || StartsWith(lower, "(c)")) {
      std::string year, holder;
      SplitCopyright(line, year, holder);
      // "© Words: Public Domain" and the like.
      for (const std::string& prefix : {std::string("Words: "), std::string("Text: "), std::string("Words and Music: ")})
        if (StartsWith(holder, prefix))
          holder = holder.substr(prefix.size());
      song.Fields[FieldYear] = year;
      song.Fields[FieldPublisher] = holder;
    } else if (lower.find("ccli lic") != std::string::npos || lower.find("ccli-lizenz") != std::string::npos ||
               lower.find("songselect") != std::string::npos || lower.find("all rights reserved") != std::string::npos ||
               lower.find("www.ccli.com") != std::string::npos || lower.find("alle rechte") != std::string::npos) {
      continue;
    } else if (song.Fields[FieldAuthors].empty()) {
      song.Fields[FieldAuthors] = CleanLine(Replace(Replace(line, " | ", ", "), "|", ", "));
    }
  }
}

bool IsSongFileName(const std::string& fileName) {
  // The empty extension is in the set, so a file name without an extension is accepted as a song
  // file.
  static const std::set<std::string> extensions = {"xml", "txt", "usr", "cho", "chopro", "chordpro", "crd", "pro",
                                                   "song", ""};
  return extensions.count(Extension(fileName)) > 0;
}

TReadResult ReadSongFile(std::string_view bytes, const std::string& fileName) {
  TReadResult result;
  // The size limit is checked here too, because any bytes may be passed in.
  if (bytes.size() > MaxSongFileSize) {
    result.Reason = "zu groß (" + std::to_string(bytes.size() / 1024) + " KB; eine Lieddatei hat höchstens " +
                    std::to_string(MaxSongFileSize / 1024) + " KB)";
    return result;
  }
  const TDecodedText decoded = DecodeText(bytes);
  if (decoded.Binary) {
    result.Reason = "keine Textdatei (Binärdaten)";
    return result;
  }
  const std::string& text = decoded.Text;
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) {
    result.Reason = "leere Datei";
    return result;
  }
  const std::string extension = Extension(fileName);
  TParsedSong parsed;
  std::string reason;
  bool ok = true;
  // A leading '<' means XML. A <song> root with a <properties> child or an OpenLyrics namespace is
  // read as OpenLyrics, any other <song> root as OpenSong, and anything else is still run through
  // the OpenLyrics reader for its exact error.
  if (trimmed[0] == '<') {
    bool hasProperties = false, openLyrics = false;
    const std::string root = RootName(text, hasProperties, openLyrics);
    if (root == "song" && (hasProperties || openLyrics)) {
      result.Format = TSongFormat::OpenLyrics;
      ok = ReadOpenLyrics(text, parsed, reason);
    } else if (root == "song") {
      result.Format = TSongFormat::OpenSong;
      ok = ReadOpenSong(text, parsed, reason);
    } else {
      // Run the reader for its exact complaint (an XML error, a DTD, another root).
      result.Format = TSongFormat::OpenLyrics;
      ok = ReadOpenLyrics(text, parsed, reason);
      if (ok) {
        ok = false;
        reason = "unbekanntes XML-Format";
      }
    }
  } else if (extension == "usr" || StartsWith(trimmed, "[File]")) {
    result.Format = TSongFormat::SongSelectUsr;
    ok = ReadSongSelectUsr(text, parsed, reason);
  } else if (extension == "cho" || extension == "chopro" || extension == "chordpro" || extension == "crd" ||
             extension == "pro" || trimmed[0] == '{') {
    result.Format = TSongFormat::ChordPro;
    ReadChordPro(text, parsed);
  } else {
    result.Format = TSongFormat::Text;
    ReadTextSong(text, parsed);
  }
  if (ok)
    ok = FinishSong(parsed, BaseName(fileName), result.Song, reason);
  result.Ok = ok;
  // On success the reason is cleared, so a non-empty Reason always belongs to a failed read.
  result.Reason = ok ? std::string() : reason;
  return result;
}

} // namespace halvyn
