// Readers of the song exchange formats: OpenLyrics 0.8 and 0.9, OpenSong
// song files, ChordPro, SongSelect text (.txt) and import (.usr) files, and
// plain text. Each takes decoded text (UTF-8, CR LF) and fills a TParsedSong;
// ReadSongFile takes a file's bytes, finds encoding and format, and gives the
// finished song or a German reason why the file cannot be read.
//
// XML is read with QXmlStreamReader. A document type declaration is refused
// outright: a song file never needs one, and without it no entity beyond the
// five predefined ones can be declared, so no external entity is ever
// resolved and no entity can expand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "exchange/USongData.h"

namespace halvyn {

enum class TSongFormat { Unknown, OpenLyrics, OpenSong, ChordPro, SongSelectUsr, Text };

// A song file is a few kilobytes; anything beyond this is not one.
constexpr size_t MaxSongFileSize = 1024 * 1024;

struct TReadResult {
  bool Ok = false;
  TSongData Song;
  std::string Reason; // German, when not Ok
  TSongFormat Format = TSongFormat::Unknown;
};

// Reads one song file's bytes; fileName gives the extension and, without a
// title in the file, the song's name (its base name).
TReadResult ReadSongFile(std::string_view bytes, const std::string& fileName);

// Whether a folder walk should offer this file to ReadSongFile: a known
// extension (.xml .txt .usr .cho .chopro .chordpro .crd .pro .song) or none
// (OpenSong files usually have none).
bool IsSongFileName(const std::string& fileName);

// The readers over decoded text. The XML ones answer false with a reason.
bool ReadOpenLyrics(const std::string& text, TParsedSong& song, std::string& reason);
bool ReadOpenSong(const std::string& text, TParsedSong& song, std::string& reason);
void ReadChordPro(const std::string& text, TParsedSong& song);
bool ReadSongSelectUsr(const std::string& text, TParsedSong& song, std::string& reason);
// SongSelect text files and plain text: title line, headings, CCLI footer.
void ReadTextSong(const std::string& text, TParsedSong& song);

// Comments of our own OpenLyrics files that carry what the format has no
// place for.
inline const std::string ExactOrderComment = "Halvyn-Reihenfolge: ";
inline const std::string ExactMultiOrderComment = "Halvyn-Mehrsprachig: ";
inline const std::string ExactModeComment = "Halvyn-Sprachmodus: ";
inline const std::string BibleRefComment = "Bibelstelle: ";
inline const std::string AdministratorComment = "Rechteverwaltung: ";

// An order text as those comments carry it: one byte per position, every
// byte that is no printable ASCII character made "?" (no label there), at
// most 255 bytes.
std::string PlainOrder(std::string text);

// The OpenLyrics section name of a verse label ("v1", "c", "c2", "b", "i", "e").
std::string OpenLyricsName(int label);
// The OpenLyrics verseOrder of an order text: the names of its label codes,
// separated by blanks; marks and other characters leave no trace.
std::string VerseOrderOf(const std::string& order);

} // namespace halvyn
