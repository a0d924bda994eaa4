/*
 * Collects song files from the given paths, reads each one through ReadSongFile and stores it with
 * TDatabase::Save unless DryRun is set. Before storing, a song is compared with the duplicate keys
 * of the active songs in the library. TSongImporter::Run drives the loop and calls OnProgress
 * before each file. ImportFile loads the known keys once, on first use, and records each imported
 * song's key. Every outcome goes into one TImportSummary, and its Text method renders the result
 * in German.
 */
#include "exchange/USongImport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "content/USong.h"
#include "exchange/USongReaders.h"
#include "persistence/UDatabase.h"

namespace halvyn {
namespace {

std::string FileNameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

} // namespace

std::string TImportSummary::Text() const {
  const std::string verb = DryRun ? " lesbar" : " importiert";
  std::string text = std::to_string(Imported) + (Imported == 1 ? " Lied" : " Lieder") + verb;
  // The duplicate count is always listed, even when it is zero; the unreadable part appears only
  // when at least one file could not be read.
  text += ", " + std::to_string(DuplicateFiles.size()) + " übersprungen (schon vorhanden)";
  if (!Unreadable.empty()) {
    text += ", " + std::to_string(Unreadable.size()) + (Unreadable.size() == 1 ? " Datei" : " Dateien") +
            " nicht lesbar:";
    for (const auto& [file, reason] : Unreadable)
      text += "\r\n" + FileNameOf(file) + ": " + reason;
  }
  if (Cancelled)
    text += "\r\nAbgebrochen nach " + std::to_string(FilesDone) + " von " + std::to_string(FilesTotal) +
            " Dateien.";
  return text;
}

std::vector<std::string> CollectSongFiles(const std::vector<std::string>& paths,
                                          std::vector<std::pair<std::string, std::string>>& missing) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    const QFileInfo info(QString::fromStdString(path));
    if (info.isDir()) {
      std::vector<std::string> found;
      // The iterator descends into subfolders; names starting with a dot are dropped here, and the
      // extension test is left to IsSongFileName.
      QDirIterator it(info.filePath(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString file = it.next();
        const std::string name = it.fileName().toStdString();
        if (!name.empty() && name[0] != '.' && IsSongFileName(name))
          found.push_back(file.toStdString());
      }
      // Each folder's files are sorted by full path on their own, so files coming from separate
      // arguments keep the order of the arguments.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (info.isFile()) {
      files.push_back(path);
    } else if (info.exists()) {
      // A device or a pipe could block the import for ever.
      missing.emplace_back(path, "keine gewöhnliche Datei");
    } else {
      missing.emplace_back(path, "nicht gefunden");
    }
  }
  return files;
}

TSongImporter::TSongImporter(TDatabase& database) : FDatabase(database) {}

void TSongImporter::LoadKnownSongs() {
  if (FKnownLoaded)
    return;
  FKnownLoaded = true;
  // Only the part of Tags after the first \x1D byte goes into the key, together with the name; a
  // Tags value without that byte counts as empty.
  TStatement statement = FDatabase.Prepare("SELECT Name, Tags FROM Items WHERE Active=1 AND Kind='TSong';");
  while (FDatabase.Step(statement)) {
    const std::string tags = FDatabase.ColumnText(statement, 1);
    const size_t separator = tags.find('\x1D');
    FKnown.insert(DuplicateKey(FDatabase.ColumnText(statement, 0),
                               separator == std::string::npos ? std::string() : tags.substr(separator + 1)));
  }
  FDatabase.Finalize(statement);
}

void TSongImporter::ImportFile(const std::string& path, TImportSummary& summary) {
  LoadKnownSongs();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    summary.Unreadable.emplace_back(path, "kann nicht geöffnet werden: " + file.errorString().toStdString());
    return;
  }
  // Never more than one byte beyond the limit is read.
  const QByteArray bytes = file.read(static_cast<qint64>(MaxSongFileSize) + 1);
  if (file.error() != QFileDevice::NoError) {
    summary.Unreadable.emplace_back(path, "Lesefehler: " + file.errorString().toStdString());
    return;
  }
  if (bytes.size() > static_cast<qsizetype>(MaxSongFileSize)) {
    summary.Unreadable.emplace_back(path, "zu groß (" + std::to_string(file.size() / 1024) +
                                              " KB; eine Lieddatei hat höchstens " +
                                              std::to_string(MaxSongFileSize / 1024) + " KB)");
    return;
  }
  const TReadResult read = ReadSongFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path);
  if (!read.Ok) {
    summary.Unreadable.emplace_back(path, read.Reason);
    return;
  }
  TRef<TSong> song(NewSongFrom(read.Song));
  const std::string key = DuplicateKey(song->Name, song->FormatLyrics());
  if (FKnown.count(key) && !ImportDuplicates) {
    summary.DuplicateFiles.push_back(path);
    return;
  }
  // In a dry run nothing is saved, yet the song is still counted and its key remembered, so the
  // summary shows what would be stored.
  if (!DryRun && !FDatabase.Save(song.Get())) {
    summary.Unreadable.emplace_back(path, "konnte nicht gespeichert werden (siehe Protokoll)");
    return;
  }
  // Adding the key here makes a second file holding the same song, later in the same run, a
  // duplicate as well.
  FKnown.insert(key);
  ++summary.Imported;
  summary.ImportedGUIDs.push_back(song->GUID);
  summary.ImportedNames.push_back(song->Name);
}

TImportSummary TSongImporter::Run(const std::vector<std::string>& paths) {
  TImportSummary summary;
  summary.DryRun = DryRun;
  // Paths that are missing or are not plain files go straight into Unreadable with their reason.
  const std::vector<std::string> files = CollectSongFiles(paths, summary.Unreadable);
  summary.FilesTotal = static_cast<int>(files.size());
  for (const std::string& path : files) {
    // The callback gets the number of files handled before this one; answering false stops before
    // this file, so it and every later file stay untouched.
    if (OnProgress && !OnProgress(summary.FilesDone, summary.FilesTotal, path)) {
      summary.Cancelled = true;
      break;
    }
    ImportFile(path, summary);
    ++summary.FilesDone;
  }
  // A last call with an empty path reports that the run is complete; this call is not made after a
  // cancel.
  if (OnProgress && !summary.Cancelled)
    OnProgress(summary.FilesDone, summary.FilesTotal, std::string());
  return summary;
}

} // namespace halvyn
