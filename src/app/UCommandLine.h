// The program's command line and the choice of the library folder.
//
// A library folder holds `DB.db` and `Media/`; the program works inside it
// (it becomes the current directory before the system object opens the
// database). Which folder: the one named on the command line; else the
// current folder when it already holds a `DB.db`; else the user's data
// folder, created on first use. Qt Core only, so it is tested without a
// display and runs before the application object exists.
#pragma once

#include <string>
#include <vector>

namespace halvyn {

struct TCommandLine {
  bool Help = false;
  bool Version = false;
  std::string LibraryFolder;       // --library DIR or the first plain argument; empty = choose
  std::string ServiceFile;         // a plain argument ending in ".gdablauf"
  int RemotePort = 0;              // --remote-port PORT; 0 = not asked for
  std::string RemotePasswordFile;  // --remote-password-file FILE
  std::string RemoteReadOnlyPasswordFile; // --remote-readonly-password-file FILE
  std::string Error;               // German, for the terminal; empty when the line was understood
};

// Reads the arguments after the program name. Qt's own options (-platform,
// -display, ...) are left to Qt and skipped here.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The German text of --help and --version.
std::string HelpText();
std::string VersionText();

struct TLibraryChoice {
  std::string Folder;  // absolute path of the library folder; empty on failure
  bool Created = false; // the folder did not exist and was made
  std::string Error;   // German message when no usable folder was found
};

// argument: the folder named on the command line (may be empty);
// currentDir: the working directory; dataDir: the user's data folder.
// A named folder that cannot be written gives an error; nothing is then
// created anywhere else.
TLibraryChoice ChooseLibraryFolder(const std::string& argument, const std::string& currentDir,
                                   const std::string& dataDir);

} // namespace halvyn
