/*
 * Builds an ordered list of candidate folders for the starter songs and picks the first one that
 * actually holds .xml files. Folders relative to the program come first. The install and source
 * paths fixed at build time follow, and each is skipped when empty.
 */
#include "exchange/UStarterSongs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef HALVYN_SOURCE_SONGS
// Empty unless the build defines it; StarterSongFolders then leaves this entry out.
#define HALVYN_SOURCE_SONGS ""
#endif
#ifndef HALVYN_INSTALL_SONGS
#define HALVYN_INSTALL_SONGS ""
#endif

namespace halvyn {
namespace {

// The program's folder, also without an application object.
QString ProgramFolder() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
  // Without a QCoreApplication there is no applicationDirPath, so the executable's resolved link
  // is used and its last path part is cut off. Where that link cannot be resolved the result is
  // empty, and the relative folders are skipped.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

} // namespace

std::vector<std::string> StarterSongFolders() {
  std::vector<std::string> folders;
  const QString program = ProgramFolder();
  if (!program.isEmpty())
    for (const char* relative : {"songs", "data/songs", "../share/halvyn/songs"})
      folders.push_back(QDir::cleanPath(program + "/" + relative).toStdString());
  for (const char* configured : {HALVYN_INSTALL_SONGS, HALVYN_SOURCE_SONGS})
    if (*configured)
      folders.emplace_back(configured);
  return folders;
}

std::string StarterSongFolder() {
  for (const std::string& folder : StarterSongFolders()) {
    const QDir dir(QString::fromStdString(folder));
    // An earlier folder wins over later ones as soon as it holds one .xml file directly inside it.
    if (dir.exists() && !dir.entryList({"*.xml"}, QDir::Files).isEmpty())
      return folder;
  }
  return std::string();
}

} // namespace halvyn
