// Importing song files into the library: files and folders are collected,
// each file is read whole and checked before anything is stored, and each
// song is stored in a transaction of its own (a failure or a cancel never
// leaves half a song, and every song stored before stays). A song already in
// the library (same name and same lyrics, blanks and line breaks aside) is
// skipped and counted unless duplicates are wanted. At the end a German
// summary says what happened, naming every file that could not be read with
// the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exchange/USongData.h"

namespace halvyn {

class TDatabase;

struct TImportSummary {
  int Imported = 0;
  std::vector<std::string> DuplicateFiles;                      // skipped: already in the library
  std::vector<std::pair<std::string, std::string>> Unreadable;  // file, reason
  std::vector<int64_t> ImportedGUIDs;
  std::vector<std::string> ImportedNames;
  int FilesDone = 0, FilesTotal = 0;
  bool Cancelled = false;
  bool DryRun = false;
  // "12 Lieder importiert, 3 übersprungen (schon vorhanden), 1 Datei nicht
  // lesbar:" and one line per such file: its name, a colon and the reason.
  std::string Text() const;
};

// The song files named: a file is taken as it is, a folder with every file
// below it whose name IsSongFileName accepts (sorted, hidden files and
// symbolic links to folders left out). A path that does not exist is
// reported in missing.
std::vector<std::string> CollectSongFiles(const std::vector<std::string>& paths,
                                          std::vector<std::pair<std::string, std::string>>& missing);

class TSongImporter {
public:
  explicit TSongImporter(TDatabase& database);

  // Read and check only; store nothing.
  bool DryRun = false;
  // Store songs that are already in the library as new songs too.
  bool ImportDuplicates = false;
  // Called before each file (done files, all files, the next file's path);
  // answering false cancels: files not yet begun are not imported.
  std::function<bool(int done, int total, const std::string& file)> OnProgress;

  TImportSummary Run(const std::vector<std::string>& paths);

  // Reads and stores (or skips) one file, counting it into the summary.
  void ImportFile(const std::string& path, TImportSummary& summary);

private:
  void LoadKnownSongs();
  TDatabase& FDatabase;
  std::set<std::string> FKnown; // DuplicateKey of every song in the library
  bool FKnownLoaded = false;
};

} // namespace halvyn
