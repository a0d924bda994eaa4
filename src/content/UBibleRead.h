// Readers of Bible texts: Zefania XML and OSIS XML files, and the Bible
// modules of the SWORD library installed on this computer.
//
// Each reader streams: it hands every verse to OnVerse as soon as it is
// complete and keeps nothing else, so memory stays flat whatever the size of
// the Bible. Verse texts are plain: footnotes, cross references, headings,
// Strong's numbers, morphology and every other markup are dropped; runs of
// white space become one blank; leading and trailing blanks go.
//
// XML is read with Qt's stream reader, which never fetches an external entity
// or DTD; entity expansion is bounded by the reader.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QIODevice;

namespace halvyn {

struct TBibleVerse {
  int Book = 0;    // 1..66, 67.. for the deuterocanonical books
  int Chapter = 0; // from 1
  int Verse = 0;   // from 1
  std::string Text;
};

struct TBibleReadEvents {
  // The Bible's own name, when the source has one; called at most once,
  // before the first verse.
  std::function<void(const std::string& name)> OnName;
  // Every verse with text, in the source's order. Answering false stops the
  // reading (the result is then Stopped).
  std::function<bool(const TBibleVerse& verse)> OnVerse;
  // Now and then, the part read so far (0..1). Answering false stops.
  std::function<bool(double done)> OnProgress;
};

enum class TBibleReadStatus {
  Ok,
  Stopped,   // a callback answered false
  NotABible, // the source is no Bible this program reads, or holds no verse
  Damaged,   // it began as a Bible, but its XML breaks off or is malformed
  NotFound,  // no such file or module
};

struct TBibleReadResult {
  TBibleReadStatus Status = TBibleReadStatus::NotABible;
  std::string Message; // German, for every status but Ok and Stopped
  int Verses = 0;      // verses handed to OnVerse
};

// Reads Zefania or OSIS XML, telling them apart by their root element.
// sourceName names the source in messages.
TBibleReadResult ReadBibleXml(QIODevice& device, const std::string& sourceName, const TBibleReadEvents& events);
TBibleReadResult ReadBibleXmlFile(const std::string& path, const TBibleReadEvents& events);

// An installed SWORD Bible module: its module name and its description.
struct TSwordBible {
  std::string Module;
  std::string Abbreviation; // the short name of its configuration, or the module name
  std::string Description;
};
// The Bible modules SWORD finds on this computer (its usual folders and
// SWORD_PATH), sorted by module name.
std::vector<TSwordBible> SwordBibles();
// Reads the module named module (its module name or its abbreviation, any
// letter case). OnName receives the abbreviation.
TBibleReadResult ReadSwordBible(const std::string& module, const TBibleReadEvents& events);

// Collapses white space, drops paragraph signs and trims; what every reader
// does to a verse text. A byte 0x01 marks where markup was removed: it
// becomes a blank between two words and nothing elsewhere.
std::string CleanVerseText(const std::string& text);
// The plain text of one verse's OSIS markup (as a SWORD module of OSIS
// source keeps it): notes, headings and variant readings removed.
std::string OsisFragmentText(const std::string& raw);

} // namespace halvyn
