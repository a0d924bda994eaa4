// The XML readers. Zefania:
//   <XMLBIBLE biblename="..."> <INFORMATION><title>...</title></INFORMATION>
//     <BIBLEBOOK bnumber="43" bname="Johannes"> <CHAPTER cnumber="3">
//       <CAPTION>heading</CAPTION> <VERS vnumber="16">text <NOTE>..</NOTE>
//       <gr str="2316">word</gr> <STYLE>..</STYLE> <BR/></VERS>
// Element names are compared without letter case (files differ). OSIS:
//   <osis><osisText osisIDWork="KJV"><header><work><title>...</title></work></header>
//     <div type="book" osisID="John"><chapter osisID="John.3">
//       <verse osisID="John.3.16">text <note>..</note> <w lemma="strong:G2316">word</w></verse>
// with verses either as containers or as milestones (<verse sID=".."/> ..
// <verse eID=".."/>). The book comes from the verse's own osisID.
#include "content/UBibleRead.h"

#include <cctype>

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "content/UBibleBooks.h"

namespace halvyn {
namespace {

// Quote and EndQuote wrap the file name in the messages built below.
const char* const Quote = "\xE2\x80\x9E";
// Stands in the collected text where markup was removed (a note, a heading).
constexpr char RemovedMark = '\x01';
const char* const EndQuote = "\xE2\x80\x9C";

// Compares an element or attribute name with an ASCII name, ignoring letter case, so "vers"
// matches "VERS".
bool Is(QStringView name, const char* expected) { return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0; }

// Uses the first attribute whose name matches without case; absent or non-numeric values give 0,
// which End rejects for chapter and verse.
int IntAttribute(const QXmlStreamAttributes& attributes, const char* name) {
  for (const QXmlStreamAttribute& a : attributes)
    if (Is(a.name(), name))
      return a.value().toInt();
  return 0;
}

QString Attribute(const QXmlStreamAttributes& attributes, const char* name) {
  for (const QXmlStreamAttribute& a : attributes)
    if (Is(a.name(), name))
      return a.value().toString();
  return {};
}

// Reports progress now and then; answers false when it was declined.
class TProgressTicker {
public:
  TProgressTicker(QIODevice& device, const TBibleReadEvents& events) : Device(device), Events(events) {}
  // Only every 256th tick calls OnProgress, with the read position as a share of the device size,
  // or 0 when the size is unknown; its answer decides whether reading goes on. Without OnProgress
  // it always answers true.
  bool Tick() {
    if (!Events.OnProgress || ++Count % 256 != 0)
      return true;
    const qint64 size = Device.size();
    return Events.OnProgress(size > 0 ? static_cast<double>(Device.pos()) / static_cast<double>(size) : 0.0);
  }

private:
  QIODevice& Device;
  const TBibleReadEvents& Events;
  unsigned Count = 0;
};

// What both XML readers share: the verse being collected, markup skipped.
struct TVerseCollector {
  // One reading's shared state: the verse being collected and the name still to be announced. Skip
  // counts nesting inside skipped elements, so nested notes end only at the outer closing tag.
  TVerseCollector(const TBibleReadEvents& events, TProgressTicker& ticker, TBibleReadResult& result)
      : Events(events), Ticker(ticker), Result(result) {}
  const TBibleReadEvents& Events;
  TProgressTicker& Ticker;
  TBibleReadResult& Result;
  bool NameSent = false;
  std::string PendingName;
  bool InVerse = false;
  int Skip = 0; // depth inside elements whose text is no verse text
  TBibleVerse Verse;
  QString Text;

  // PendingName may still change while reading; it is cleaned and announced once, just before the
  // first accepted verse.
  void SendName() {
    if (NameSent)
      return;
    NameSent = true;
    const std::string name = CleanVerseText(PendingName);
    if (!name.empty() && Events.OnName)
      Events.OnName(name);
  }
  // Starts a verse and discards any text and skip depth left from before.
  void Begin(int book, int chapter, int verse) {
    InVerse = true;
    Skip = 0;
    Verse.Book = book;
    Verse.Chapter = chapter;
    Verse.Verse = verse;
    Text.clear();
  }
  // Answers false when the reading is to stop.
  bool End() {
    // With no verse open, a stray end tag or an eID without a verse does nothing.
    if (!InVerse)
      return true;
    InVerse = false;
    Verse.Text = CleanVerseText(Text.toStdString());
    // Empty verses and ones with a book, chapter or verse out of range are dropped silently; they
    // neither stop the reading nor count.
    if (Verse.Text.empty() || Verse.Book < 1 || Verse.Book > BibleBookMax || Verse.Chapter < 1 || Verse.Verse < 1)
      return true;
    SendName();
    if (Events.OnVerse && !Events.OnVerse(Verse))
      return false;
    // Counted only after OnVerse accepted the verse; this count later decides NotABible.
    ++Result.Verses;
    return Ticker.Tick();
  }
};

// Elements whose content is not verse text: notes, cross-references, headings, media and remarks.
bool ZefaniaSkips(QStringView name) {
  return Is(name, "NOTE") || Is(name, "XREF") || Is(name, "CAPTION") || Is(name, "MEDIA") || Is(name, "REMARK");
}

bool OsisSkips(QStringView name) {
  return Is(name, "note") || Is(name, "title") || Is(name, "rdg") || Is(name, "speaker") || Is(name, "figure") ||
         Is(name, "index");
}

// "John.3.16" (the first of several ids) into book, chapter and verse.
bool ParseOsisId(const QString& id, int& book, int& chapter, int& verse) {
  // Only the first of several blank-separated ids counts, and the parts after the book give
  // chapter and verse; non-numeric parts become 0 and End drops that verse.
  const QString first = id.section(' ', 0, 0, QString::SectionSkipEmpty);
  const QStringList parts = first.split('.');
  if (parts.size() < 3)
    return false;
  // "Bible.KJV:John.3.16" carries a work prefix.
  QString bookId = parts[0];
  if (const qsizetype colon = bookId.indexOf(':'); colon >= 0)
    bookId = bookId.mid(colon + 1);
  book = BibleBookFromOsis(bookId.toStdString());
  chapter = parts[1].toInt();
  verse = parts[2].toInt();
  return book > 0;
}

void ReadZefania(QXmlStreamReader& xml, TVerseCollector& c) {
  int book = 0, chapter = 0;
  bool inInfoTitle = false;
  QString infoTitle;
  // The root's biblename is preferred; the information title is collected only while no name is
  // known.
  c.PendingName = Attribute(xml.attributes(), "biblename").toStdString();
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::StartElement: {
      const QStringView name = xml.name();
      if (c.InVerse) {
        if (ZefaniaSkips(name)) {
          // Only the outermost skipped element leaves a mark, so CleanVerseText sees one removal
          // however deeply notes nest.
          if (c.Skip++ == 0)
            c.Text += QChar(RemovedMark);
        }
        else if (Is(name, "BR") && c.Skip == 0)
          c.Text += ' ';
      } else if (Is(name, "VERS")) {
        c.Begin(book, chapter, IntAttribute(xml.attributes(), "vnumber"));
      } else if (Is(name, "CHAPTER")) {
        chapter = IntAttribute(xml.attributes(), "cnumber");
      } else if (Is(name, "BIBLEBOOK")) {
        book = IntAttribute(xml.attributes(), "bnumber");
        // After this lookup, a book still numbered within BibleBookCount is set to 0, so only
        // books beyond that count are taken by name; End drops verses of a book 0.
        if (book > BibleBookCount || book < 1) {
          // Numbers beyond the Protestant canon differ between files: the name decides.
          const int named = BibleBookFromName(Attribute(xml.attributes(), "bname").toStdString());
          book = named > BibleBookCount ? named : BibleBookFromName(Attribute(xml.attributes(), "bsname").toStdString());
          if (book <= BibleBookCount)
            book = 0;
        }
        // By the first book the information block has been read, so its title becomes the name
        // when the root had none.
        if (c.PendingName.empty())
          c.PendingName = infoTitle.toStdString();
      } else if (Is(name, "title") && c.PendingName.empty()) {
        inInfoTitle = true;
      }
      break;
    }
    case QXmlStreamReader::EndElement: {
      const QStringView name = xml.name();
      // Inside a verse only skip ends and the verse's own end matter. Returning early leaves the
      // reader short of its end, which ReadBibleXml reports as Stopped.
      if (c.InVerse) {
        if (ZefaniaSkips(name) && c.Skip > 0)
          --c.Skip;
        else if (Is(name, "VERS") && !c.End())
          return;
      } else if (Is(name, "title")) {
        inInfoTitle = false;
      }
      break;
    }
    case QXmlStreamReader::Characters:
      // Text inside skipped elements is dropped; outside a verse only the information title
      // collects text.
      if (c.InVerse && c.Skip == 0)
        c.Text += xml.text();
      else if (inInfoTitle)
        infoTitle += xml.text();
      break;
    default:
      break;
    }
  }
}

// Handles container verses and milestones; a milestone stays open until its eID, the next verse
// start, or the end of its chapter or div.
void ReadOsis(QXmlStreamReader& xml, TVerseCollector& c) {
  bool inHeader = false, inWorkTitle = false, haveWorkTitle = false;
  QString workTitle;
  int workDepth = 0;
  bool milestone = false;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::StartElement: {
      const QStringView name = xml.name();
      const QXmlStreamAttributes attributes = xml.attributes();
      if (Is(name, "verse")) {
        const QString endId = Attribute(attributes, "eID");
        // An end milestone closes whatever verse is open.
        if (!endId.isEmpty()) {
          if (!c.End())
            return;
          break;
        }
        // A new verse start closes one still open, so milestones without an eID still end.
        if (c.InVerse && !c.End())
          return;
        int book = 0, chapter = 0, verse = 0;
        QString id = Attribute(attributes, "osisID");
        if (id.isEmpty())
          id = Attribute(attributes, "sID");
        if (ParseOsisId(id, book, chapter, verse)) {
          c.Begin(book, chapter, verse);
          // A self-closing sID verse also produces an end tag at once; milestone keeps that end
          // tag from closing the verse.
          milestone = !Attribute(attributes, "sID").isEmpty();
        }
      } else if (c.InVerse) {
        if (OsisSkips(name)) {
          if (c.Skip++ == 0)
            c.Text += QChar(RemovedMark);
        }
        else if ((Is(name, "lb") || Is(name, "l")) && c.Skip == 0)
          c.Text += ' ';
      } else if (Is(name, "osisText")) {
        // A work title found in the header replaces this name when the header closes.
        c.PendingName = Attribute(attributes, "osisIDWork").toStdString();
      } else if (Is(name, "header")) {
        inHeader = true;
      } else if (inHeader && Is(name, "work")) {
        // workDepth counts open work elements in the header; only the first title inside one
        // becomes the name.
        ++workDepth;
      } else if (inHeader && workDepth > 0 && Is(name, "title") && !haveWorkTitle) {
        inWorkTitle = true;
      }
      break;
    }
    case QXmlStreamReader::EndElement: {
      const QStringView name = xml.name();
      if (Is(name, "verse")) {
        if (c.InVerse && !milestone && !c.End())
          return;
      } else if (c.InVerse && OsisSkips(name) && c.Skip > 0) {
        --c.Skip;
      } else if (Is(name, "header")) {
        inHeader = false;
        if (haveWorkTitle)
          c.PendingName = workTitle.toStdString();
      } else if (inHeader && Is(name, "work")) {
        --workDepth;
      } else if (inWorkTitle && Is(name, "title")) {
        inWorkTitle = false;
        haveWorkTitle = true;
      } else if (Is(name, "chapter") || Is(name, "div")) {
        // A milestone verse left open ends with its chapter or book.
        if (c.InVerse && milestone && !c.End())
          return;
      }
      break;
    }
    case QXmlStreamReader::Characters:
      if (c.InVerse && c.Skip == 0)
        c.Text += xml.text();
      else if (inWorkTitle)
        workTitle += xml.text();
      break;
    default:
      break;
    }
  }
  // A verse still open at the document's end is sent, unless the XML was broken.
  if (!xml.hasError() && c.InVerse)
    c.End();
}

} // namespace

// Collapses every run of blanks, control bytes and paragraph signs into one blank and drops
// leading and trailing ones. A removal mark between two letters or digits adds a blank: born,
// mark, Son gives "born Son", while word, mark, comma gives "word,". Non-ASCII bytes count as
// letters here.
std::string CleanVerseText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false, removed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == RemovedMark) {
      removed = !out.empty();
      continue;
    }
    // The paragraph sign is layout, not text.
    if (text.compare(i, 2, "\xC2\xB6") == 0) {
      // The sign's two bytes are skipped together.
      blank = !out.empty();
      ++i;
      continue;
    }
    if (u <= 0x20 || u == 0x7F) {
      blank = !out.empty();
      continue;
    }
    // A note removed between two words ("born<note/>Son") leaves them apart;
    // before punctuation it leaves nothing.
    if (removed && !blank && (std::isalnum(u) || u >= 0x80) &&
        (std::isalnum(static_cast<unsigned char>(out.back())) || static_cast<unsigned char>(out.back()) >= 0x80))
      blank = true;
    if (blank)
      out += ' ';
    blank = false;
    removed = false;
    out += ch;
  }
  return out;
}

std::string OsisFragmentText(const std::string& raw) {
  // Wrapping in one element lets bare text or several sibling elements parse as a document; on
  // malformed input reading ends at the error and the text gathered so far is returned.
  QXmlStreamReader xml("<f>" + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())) + "</f>");
  xml.setEntityExpansionLimit(1024);
  QString text;
  int skip = 0;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::StartElement:
      if (OsisSkips(xml.name())) {
        if (skip++ == 0)
          text += QChar(RemovedMark);
      }
      else if ((Is(xml.name(), "lb") || Is(xml.name(), "l")) && skip == 0)
        text += ' ';
      break;
    case QXmlStreamReader::EndElement:
      if (OsisSkips(xml.name()) && skip > 0)
        --skip;
      break;
    case QXmlStreamReader::Characters:
      if (skip == 0)
        text += xml.text();
      break;
    default:
      break;
    }
  }
  return CleanVerseText(text.toStdString());
}

// The first start element decides the format; any other root, or a file with no element, is
// NotABible.
TBibleReadResult ReadBibleXml(QIODevice& device, const std::string& sourceName, const TBibleReadEvents& events) {
  TBibleReadResult result;
  const std::string notABible = "Die Datei " + std::string(Quote) + sourceName + EndQuote +
                                " ist keine Bibel: gelesen werden Zefania-XML und OSIS-XML.";
  QXmlStreamReader xml(&device);
  // Qt never loads external entities; keep internal expansion small as well.
  xml.setEntityExpansionLimit(1024);
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
  }
  if (xml.tokenType() != QXmlStreamReader::StartElement) {
    result.Status = TBibleReadStatus::NotABible;
    result.Message = notABible;
    return result;
  }
  TProgressTicker ticker(device, events);
  TVerseCollector collector(events, ticker, result);
  bool stopped = false;
  if (Is(xml.name(), "XMLBIBLE")) {
    ReadZefania(xml, collector);
  } else if (Is(xml.name(), "osis") || Is(xml.name(), "osisText")) {
    // With osisText as root its work id is taken here, since ReadOsis only sees the elements after
    // it.
    if (Is(xml.name(), "osisText"))
      collector.PendingName = Attribute(xml.attributes(), "osisIDWork").toStdString();
    ReadOsis(xml, collector);
  } else {
    result.Status = TBibleReadStatus::NotABible;
    result.Message = notABible;
    return result;
  }
  // A reader that returned early, without error and before the end, was stopped by OnVerse or
  // OnProgress.
  stopped = !xml.atEnd() && !xml.hasError();
  if (stopped) {
    result.Status = TBibleReadStatus::Stopped;
  } else if (xml.hasError()) {
    // Damaged carries the reader's line number and error text.
    result.Status = TBibleReadStatus::Damaged;
    result.Message = "Die Bibel-Datei " + std::string(Quote) + sourceName + EndQuote + " ist besch\xC3\xA4" +
                     "digt (Zeile " + std::to_string(xml.lineNumber()) + "): " + xml.errorString().toStdString();
  } else if (result.Verses == 0) {
    // A well-formed file that gave no valid verse counts as no Bible.
    result.Status = TBibleReadStatus::NotABible;
    result.Message = "Die Datei " + std::string(Quote) + sourceName + EndQuote + " enth\xC3\xA4lt keine Bibelverse.";
  } else {
    result.Status = TBibleReadStatus::Ok;
  }
  return result;
}

TBibleReadResult ReadBibleXmlFile(const std::string& path, const TBibleReadEvents& events) {
  QFile file(QString::fromStdString(path));
  // The message for a file that cannot be opened shows the full path; the reading messages show
  // only the file name.
  if (!file.open(QIODevice::ReadOnly)) {
    TBibleReadResult result;
    result.Status = TBibleReadStatus::NotFound;
    result.Message = "Die Datei " + std::string(Quote) + path + EndQuote + " l\xC3\xA4sst sich nicht \xC3\xB6" + "ffnen.";
    return result;
  }
  return ReadBibleXml(file, QFileInfo(file).fileName().toStdString(), events);
}

} // namespace halvyn
