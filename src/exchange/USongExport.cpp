/*
 * Writes songs as XML lyric documents into a folder. OpenLyricsOf builds each document: properties
 * from the descriptive fields, comments carrying the exact orders and language mode, then each
 * label's slides per language, with line breaks as br elements. ExportSongs loads each requested
 * song, or every active song in name order when none is given, and derives a file name from the
 * song name that does not collide with an existing file. It writes through QSaveFile, collects
 * failures per song, and Summary reports the counts and failures in German.
 */
#include "exchange/USongExport.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "content/USong.h"
#include "exchange/USongReaders.h"
#include "persistence/UDatabase.h"

namespace halvyn {
namespace {

// Stored text uses CR LF, while the XML writer receives plain LF line breaks.
QString Q(const std::string& text) { return QString::fromStdString(Replace(text, "\r\n", "\n")); }

const char* const Namespace = "http://openlyrics.info/namespace/2009/song";

} // namespace

std::string OpenLyricsOf(const TSongData& song, const std::string& modifiedDate) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement("song");
  xml.writeDefaultNamespace(Namespace);
  xml.writeAttribute("version", "0.9");
  xml.writeAttribute("createdIn", "Halvyn");
  xml.writeAttribute("modifiedIn", "Halvyn");
  // An empty date takes the current local time; a given date is written as it is.
  xml.writeAttribute("modifiedDate", modifiedDate.empty()
                                         ? QDateTime::currentDateTime().toString(Qt::ISODate)
                                         : QString::fromStdString(modifiedDate));
  const auto& f = song.Fields;

  xml.writeStartElement("properties");
  xml.writeStartElement("titles");
  xml.writeTextElement("title", Q(song.Name));
  if (!f[FieldAka].empty())
    xml.writeTextElement("title", Q(f[FieldAka]));
  xml.writeEndElement();
  if (!f[FieldAuthors].empty() || !f[FieldTranslator].empty()) {
    xml.writeStartElement("authors");
    if (!f[FieldAuthors].empty())
      xml.writeTextElement("author", Q(f[FieldAuthors]));
    if (!f[FieldTranslator].empty()) {
      xml.writeStartElement("author");
      xml.writeAttribute("type", "translation");
      xml.writeCharacters(Q(f[FieldTranslator]));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  if (!f[FieldPublisher].empty())
    xml.writeTextElement("copyright", Q(f[FieldYear].empty() ? f[FieldPublisher] : f[FieldYear] + " " + f[FieldPublisher]));
  if (!f[FieldCCLI].empty())
    xml.writeTextElement("ccliNo", Q(f[FieldCCLI]));
  // Without a year of its own, a copyright that starts like one ("2000 ...")
  // would be split by a reader: an empty released says there is none.
  std::string splitYear, splitHolder;
  SplitCopyright(f[FieldPublisher], splitYear, splitHolder);
  // Example: publisher "2000 Choir" with no year writes an empty released element, and publisher
  // "Choir" with no year writes none.
  if (!f[FieldYear].empty() || (!f[FieldPublisher].empty() && (!splitYear.empty() || splitHolder != f[FieldPublisher])))
    xml.writeTextElement("released", Q(f[FieldYear]));
  // The publisher element names the rights administration when there is a
  // copyright holder beside it; otherwise it travels in a comment.
  const bool administratorAsPublisher =
      !f[FieldAdministrator].empty() && !f[FieldPublisher].empty() && f[FieldAdministrator] != f[FieldPublisher];
  if (administratorAsPublisher)
    xml.writeTextElement("publisher", Q(f[FieldAdministrator]));
  const std::string order = song.Order;
  const std::string verseOrder = VerseOrderOf(order);
  if (!verseOrder.empty())
    xml.writeTextElement("verseOrder", Q(verseOrder));
  if (!f[FieldSource].empty()) {
    xml.writeStartElement("songbooks");
    xml.writeEmptyElement("songbook");
    xml.writeAttribute("name", Q(f[FieldSource]));
    xml.writeEndElement();
  }
  if (!f[FieldGenre].empty()) {
    xml.writeStartElement("themes");
    xml.writeTextElement("theme", Q(f[FieldGenre]));
    xml.writeEndElement();
  }
  // Ours first: a reader takes the first comment of each kind, so the
  // operator's comment stays a comment whatever it starts with.
  xml.writeStartElement("comments");
  // These marker comments are written even for an empty order, so that an empty order can be
  // restored exactly.
  xml.writeTextElement("comment", Q(ExactOrderComment + PlainOrder(song.Order)));
  xml.writeTextElement("comment", Q(ExactMultiOrderComment + PlainOrder(song.MultiOrder)));
  xml.writeTextElement("comment", Q(ExactModeComment + std::to_string(song.LanguageMode)));
  // When the operator's comment itself starts with a marker, the marked comment is still written
  // ahead of it, even if empty, so the reader takes that one and the operator's text remains a
  // plain comment.
  const std::string comment = CleanLine(f[FieldComment]) + " ";
  if (!f[FieldBibleRef].empty() || comment.rfind(BibleRefComment, 0) == 0)
    xml.writeTextElement("comment", Q(BibleRefComment + f[FieldBibleRef]));
  if ((!f[FieldAdministrator].empty() && !administratorAsPublisher) || comment.rfind(AdministratorComment, 0) == 0)
    xml.writeTextElement("comment", Q(AdministratorComment + f[FieldAdministrator]));
  if (!f[FieldComment].empty())
    xml.writeTextElement("comment", Q(f[FieldComment]));
  xml.writeEndElement();
  xml.writeEndElement(); // properties

  xml.writeStartElement("lyrics");
  // The starting language first, so that a reader without our comments
  // still finds the language mode.
  const int firstLanguage = song.LanguageMode % 2;
  for (int language : {firstLanguage, 1 - firstLanguage})
    for (int label = 0; label < VerseLabels; ++label) {
      const TAoS& slides = song.Verses[static_cast<size_t>(label)][static_cast<size_t>(language)];
      // Only labels that have slides become verse elements.
      if (slides.empty())
        continue;
      xml.writeStartElement("verse");
      xml.writeAttribute("name", QString::fromStdString(OpenLyricsName(label)));
      xml.writeAttribute("lang", language == 0 ? "de" : "en");
      for (const std::string& slide : slides) {
        xml.writeStartElement("lines");
        // Each slide becomes one lines element, with its stored CR LF breaks written as br
        // elements.
        const TAoS lines = Split(slide, "\r\n");
        for (size_t i = 0; i < lines.size(); ++i) {
          if (i > 0)
            xml.writeEmptyElement("br");
          xml.writeCharacters(QString::fromStdString(lines[i]));
        }
        xml.writeEndElement();
      }
      xml.writeEndElement();
    }
  xml.writeEndElement(); // lyrics
  xml.writeEndElement(); // song
  xml.writeEndDocument();
  return bytes.toStdString();
}

// Replaces control bytes and path and wildcard characters with underscores, and removes leading
// dots and blanks and trailing blanks and dots. It then cuts the name to at most 120 bytes,
// stepping back over UTF-8 continuation bytes so no character is split. Example: "..a:b." gives
// "a_b"; an empty result becomes "Lied".
std::string SafeFileName(const std::string& name) {
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || std::string("/\\:*?\"<>|").find(ch) != std::string::npos)
      out += '_';
    else
      out += ch;
  }
  size_t start = 0;
  while (start < out.size() && (out[start] == '.' || out[start] == ' '))
    ++start;
  out = out.substr(start);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  if (out.size() > 120) {
    size_t cut = 120;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
      --cut;
    out.resize(cut);
  }
  return out.empty() ? "Lied" : out;
}

// Uses the singular wording only for exactly one song, and lists each failure as name and reason
// on its own CR LF line.
std::string TExportResult::Summary(const std::string& folder) const {
  std::string text = std::to_string(Written.size()) + (Written.size() == 1 ? " Lied" : " Lieder") +
                     " exportiert nach " + folder;
  if (!Failures.empty()) {
    text += "\r\n" + std::to_string(Failures.size()) +
            (Failures.size() == 1 ? " Lied nicht exportiert:" : " Lieder nicht exportiert:");
    for (const auto& [name, reason] : Failures)
      text += "\r\n" + name + ": " + reason;
  }
  return text;
}

TExportResult ExportSongs(TDatabase& database, const std::string& folder, const std::vector<int64_t>& guids) {
  TExportResult result;
  std::vector<int64_t> list = guids;
  // An empty guids list means every active song, in name order.
  if (list.empty()) {
    TStatement statement = database.Prepare("SELECT GUID FROM Items WHERE Active=1 AND Kind='TSong' ORDER BY Name;");
    while (database.Step(statement))
      list.push_back(database.ColumnInt64(statement, 0));
    database.Finalize(statement);
  }
  const QDir dir(QString::fromStdString(folder));
  // A missing folder is reported as one failure under the folder's name, and nothing is written.
  if (!dir.exists()) {
    result.Failures.emplace_back(folder, "Ordner nicht gefunden");
    return result;
  }
  for (const int64_t guid : list) {
    // GUIDs that are not songs, or that fail to load, are reported by number and skipped.
    TRef<TSong> song(database.GetKind(guid) == "TSong" ? TSong::Load(database, guid) : nullptr);
    if (!song) {
      result.Failures.emplace_back(std::to_string(guid), "kein Lied in der Bibliothek");
      continue;
    }
    const std::string base = SafeFileName(song->Name);
    QString path = dir.filePath(QString::fromStdString(base + ".xml"));
    // Never overwrites a file: if "Name.xml" exists it tries "Name (2).xml", then "Name (3).xml",
    // and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
      path = dir.filePath(QString::fromStdString(base + " (" + std::to_string(n) + ").xml"));
    // Each export gets the current time as its modification date.
    const std::string document = OpenLyricsOf(SongDataOf(*song.Get()));
    QSaveFile file(path);
    // A failed open, a short write or a failed commit is reported with the file's error. QSaveFile
    // replaces the target only on commit, so the target is never left half written.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(document.data(), static_cast<qint64>(document.size())) != static_cast<qint64>(document.size()) ||
        !file.commit()) {
      result.Failures.emplace_back(song->Name, "kann nicht geschrieben werden: " + file.errorString().toStdString());
      continue;
    }
    result.Written.push_back(path.toStdString());
  }
  return result;
}

} // namespace halvyn
