/*
 * Turns the program's arguments into a TCommandLine, stops at the first error and keeps it as a
 * German message, and picks the library folder to use. Qt's own options, with or without a value,
 * pass through unrecorded so the Qt application object can read them. ChooseLibraryFolder takes
 * the folder from the argument, else from the current folder when it holds DB.db, else from the
 * data folder. It then creates the folder if it is missing and proves it writable before returning
 * it. HelpText and VersionText only build the texts for --help and --version.
 */
#include "app/UCommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdlib>

#ifndef HALVYN_VERSION
// Used when the build defines no version, so VersionText then gives "Halvyn 0\n".
#define HALVYN_VERSION "0"
#endif

namespace halvyn {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first so the subtraction cannot wrap; an empty tail always matches.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Qt's options that take a value; the application object reads them itself.
bool IsQtOptionWithValue(const std::string& option) {
  static const char* const names[] = {"-platform", "-display", "-geometry", "-style", "-stylesheet",
                                      "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-platformtheme",
                                      "-plugin", "-session", "-title", "-name"};
  for (const char* name : names)
    if (option == name || option == std::string("-") + name)
      return true;
  return false;
}

// Writes and removes a probe file: the only honest test of whether this
// process may create files there (permission bits say nothing for root).
bool CanWriteIn(const QString& folder) {
  QTemporaryFile probe(folder + "/.halvyn-probe-XXXXXX");
  // The temporary file is removed again when probe leaves scope, so the test leaves nothing
  // behind.
  return probe.open();
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument by advancing i. If none is left, it sets Error and returns an empty
    // string, and the loop then breaks after this argument.
    auto value = [&](const char* option) -> std::string {
      if (i + 1 >= arguments.size()) {
        line.Error = std::string("Bei ") + option + " fehlt der Wert.";
        return {};
      }
      return arguments[++i];
    };
    if (argument == "--help" || argument == "-h") {
      line.Help = true;
    } else if (argument == "--version" || argument == "-v") {
      line.Version = true;
    } else if (argument == "--library") {
      line.LibraryFolder = value("--library");
    } else if (argument == "--remote-port") {
      const std::string text = value("--remote-port");
      char* end = nullptr;
      const long port = std::strtol(text.c_str(), &end, 10);
      // The Error test keeps a "fehlt der Wert" message from being replaced. strtol with end
      // rejects trailing text: "8080x" leaves end at 'x', and "0" and "65536" fail the range test.
      if (line.Error.empty() && (text.empty() || *end != 0 || port < 1 || port > 65535))
        line.Error = "Ungültiger Port für --remote-port: " + text;
      else
        line.RemotePort = static_cast<int>(port);
    } else if (argument == "--remote-password-file") {
      line.RemotePasswordFile = value("--remote-password-file");
    } else if (argument == "--remote-readonly-password-file") {
      line.RemoteReadOnlyPasswordFile = value("--remote-readonly-password-file");
    } else if (argument.rfind("--remote-password", 0) == 0 || argument.rfind("--remote-readonly-password", 0) == 0) {
      // A password on the command line would show in every process list.
      line.Error = "Ein Passwort wird nur aus einer Datei gelesen (--remote-password-file DATEI).";
    } else if (IsQtOptionWithValue(argument)) {
      // Skips the option's value so it is not taken as the library folder or a service file.
      ++i;
    } else if (!argument.empty() && argument[0] == '-') {
      // Only unknown double-dash options are errors. Single-dash ones pass silently.
      if (argument.rfind("--", 0) == 0)
        line.Error = "Unbekannte Option: " + argument;
      // single-dash options without a value belong to Qt (-reverse, -sync, ...)
    } else if (EndsWith(argument, ".gdablauf")) {
      line.ServiceFile = argument;
    } else if (line.LibraryFolder.empty()) {
      line.LibraryFolder = argument;
    } else {
      line.Error = "Zu viele Argumente: " + argument;
    }
    // Stopping here means only the first error is reported.
    if (!line.Error.empty())
      break;
  }
  // This is checked after the loop and only when no other error is set, so an earlier message
  // wins.
  if (line.RemotePort != 0 && line.RemotePasswordFile.empty() && line.Error.empty())
    line.Error = "--remote-port braucht --remote-password-file DATEI (das Passwort steht in deren erster Zeile).";
  return line;
}

std::string HelpText() {
  return "Aufruf: halvyn [BIBLIOTHEKSORDNER] [ABLAUF.gdablauf] [Optionen]\n"
         "\n"
         "Halvyn zeigt Lieder, Bibeltexte und Medien im Gottesdienst.\n"
         "\n"
         "Der Bibliotheksordner enthält die Bibliothek DB.db und den Ordner Media/.\n"
         "Ohne Angabe wird der aktuelle Ordner verwendet, wenn er eine DB.db enthält,\n"
         "sonst der Datenordner des Benutzers (wird beim ersten Start angelegt).\n"
         "\n"
         "Optionen:\n"
         "  --library ORDNER                den Bibliotheksordner angeben\n"
         "  --remote-port PORT              die Fernsteuerung für diesen Lauf einschalten\n"
         "  --remote-password-file DATEI    Passwort der Fernsteuerung (erste Zeile der Datei)\n"
         "  --remote-readonly-password-file DATEI\n"
         "                                  Passwort nur zum Ansehen (Bühne, Overlay)\n"
         "  -h, --help                      diese Hilfe anzeigen\n"
         "  -v, --version                   die Version anzeigen\n";
}

std::string VersionText() { return std::string("Halvyn ") + HALVYN_VERSION + "\n"; }

TLibraryChoice ChooseLibraryFolder(const std::string& argument, const std::string& currentDir,
                                   const std::string& dataDir) {
  TLibraryChoice choice;
  QString folder;
  // A relative argument is resolved against currentDir; an absolute one stays as given.
  if (!argument.empty())
    folder = QDir(QString::fromStdString(currentDir)).absoluteFilePath(QString::fromStdString(argument));
  else if (QFileInfo(QDir(QString::fromStdString(currentDir)).filePath("DB.db")).isFile())
    folder = QString::fromStdString(currentDir);
  else
    folder = QString::fromStdString(dataDir);
  // Removes "." and ".." parts and doubled separators, e.g. "/home/a/../b/" becomes "/home/b".
  folder = QDir::cleanPath(folder);
  // Native separators are used only in messages; Folder keeps the '/' form.
  const QString shown = QDir::toNativeSeparators(folder);

  QFileInfo info(folder);
  if (info.exists() && !info.isDir()) {
    choice.Error = "Der Bibliotheksordner \"" + shown.toStdString() + "\" ist eine Datei, kein Ordner.";
    return choice;
  }
  if (!info.exists()) {
    if (!QDir().mkpath(folder)) {
      choice.Error = "Der Bibliotheksordner \"" + shown.toStdString() + "\" kann nicht angelegt werden.";
      return choice;
    }
    choice.Created = true;
  }
  // A folder created just above is probed too, since creating it does not prove files can be
  // written there.
  if (!CanWriteIn(folder)) {
    choice.Error = "In den Bibliotheksordner \"" + shown.toStdString() +
                   "\" kann nicht geschrieben werden. Bitte einen anderen Ordner wählen.";
    return choice;
  }
  choice.Folder = folder.toStdString();
  return choice;
}

} // namespace halvyn
