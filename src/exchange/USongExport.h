// Songs out of the library: one OpenLyrics 0.9 file per song, with everything
// the format can carry (titles, authors and translator, copyright and year,
// publisher, CCLI number, songbook, theme, comments, the verses of both
// languages with lang attributes, the order as verseOrder). What the format
// has no place for travels in comments of their own (see USongReaders.h):
// the exact order texts with their language switches and da capo marks, the
// language mode and the Bible reference, so that reading the file back gives
// the same song.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exchange/USongData.h"

namespace halvyn {

class TDatabase;

// The OpenLyrics document (UTF-8) of a song's data.
std::string OpenLyricsOf(const TSongData& song, const std::string& modifiedDate = std::string());

// A file name made from a song name: characters that are not allowed or
// dangerous in file names (/ \ : * ? " < > | and control characters) become
// "_", no leading dot or blank, at most 120 bytes (whole UTF-8 characters);
// an empty result gives "Lied".
std::string SafeFileName(const std::string& name);

struct TExportResult {
  std::vector<std::string> Written;                          // paths
  std::vector<std::pair<std::string, std::string>> Failures; // song name, reason
  // "3 Lieder exportiert nach ..." and the failures, German.
  std::string Summary(const std::string& folder) const;
};

// Writes each song (all active songs when guids is empty) as
// "<safe name>.xml" into the folder, which must exist. An existing file is
// never overwritten: the name gets " (2)", " (3)" ... instead. Each file is
// written under a temporary name and renamed when complete.
TExportResult ExportSongs(TDatabase& database, const std::string& folder, const std::vector<int64_t>& guids);

} // namespace halvyn
