// The command line and the choice of the library folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/UCommandLine.h"

namespace halvyn {
namespace {

// A second plain argument becomes the service file in the "Sonntag.gdablauf" row, yet "a", "b" is
// refused as too many, so the second argument is not taken blindly. "-platform" is skipped
// together with its value. A remote port needs a password file, and a password given inline is
// refused. Both "80x" and 70000 are rejected ports.
TEST(CommandLine, ReadsOptionsAndPlainArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string library, service, error;
    int port;
    bool help, version;
  };
  const Case cases[] = {
      {{}, "", "", "", 0, false, false},
      {{"/srv/gemeinde"}, "/srv/gemeinde", "", "", 0, false, false},
      {{"--library", "lib"}, "lib", "", "", 0, false, false},
      {{"lib", "Sonntag.gdablauf"}, "lib", "Sonntag.gdablauf", "", 0, false, false},
      {{"--help"}, "", "", "", 0, true, false},
      {{"-v"}, "", "", "", 0, false, true},
      {{"-platform", "offscreen", "lib"}, "lib", "", "", 0, false, false},
      {{"--remote-port", "8080", "--remote-password-file", "pw"}, "", "", "", 8080, false, false},
      {{"--remote-port", "8080"}, "", "", "--remote-port braucht", 8080, false, false},
      {{"--remote-password=geheim"}, "", "", "nur aus einer Datei", 0, false, false},
      {{"--remote-port", "1", "--remote-password-file", "a", "--remote-readonly-password-file", "b"}, "", "", "", 1, false, false},
      {{"--remote-port", "80x"}, "", "", "Ungültiger Port", 0, false, false},
      {{"--remote-port", "70000", "--remote-password-file", "pw"}, "", "", "Ungültiger Port", 0, false, false},
      {{"--library"}, "", "", "fehlt der Wert", 0, false, false},
      {{"--frobnicate"}, "", "", "Unbekannte Option", 0, false, false},
      {{"a", "b"}, "a", "", "Zu viele Argumente", 0, false, false},
  };
  for (const Case& c : cases) {
    // Labels every failure with the first argument, or "(none)" for an empty list.
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
    const TCommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.LibraryFolder, c.library);
    EXPECT_EQ(line.ServiceFile, c.service);
    // On error only the message fragment is checked. Some error rows keep the parsed port (8080)
    // and others leave 0, so the port is not compared there.
    if (c.error.empty()) {
      EXPECT_EQ(line.Error, "");
      EXPECT_EQ(line.RemotePort, c.port);
    } else {
      EXPECT_NE(line.Error.find(c.error), std::string::npos) << line.Error;
    }
    EXPECT_EQ(line.Help, c.help);
    EXPECT_EQ(line.Version, c.version);
  }
}

TEST(CommandLine, HelpAndVersionAreGerman) {
  EXPECT_NE(HelpText().find("Aufruf: halvyn"), std::string::npos);
  EXPECT_NE(HelpText().find("Bibliotheksordner"), std::string::npos);
  // rfind starting at position 0 succeeds only when VersionText begins with "Halvyn ".
  EXPECT_EQ(VersionText().rfind("Halvyn ", 0), 0u);
}

// Path builds names inside the temporary root. MakeDb creates a folder holding an empty DB.db,
// which is enough for ChooseLibraryFolder to pick the current folder in the test below.
class LibraryFolder : public ::testing::Test {
protected:
  QTemporaryDir root;
  std::string Path(const char* name) const { return QDir(root.path()).filePath(name).toStdString(); }
  void MakeDb(const std::string& folder) const {
    QDir().mkpath(QString::fromStdString(folder));
    QFile db(QString::fromStdString(folder + "/DB.db"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
  }
  static bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }
};

// The order of choice is: a named folder first, then the current folder if it holds DB.db, then
// the data folder. Created reports whether the folder chosen had to be made.
TEST_F(LibraryFolder, FollowsTheRuleOfChoice) {
  const std::string current = Path("current");
  const std::string data = Path("data/Halvyn");
  QDir().mkpath(QString::fromStdString(current));

  // No argument, no DB.db here: the data folder, made on first use.
  TLibraryChoice choice = ChooseLibraryFolder("", current, data);
  EXPECT_EQ(choice.Folder, data);
  EXPECT_TRUE(choice.Created);
  EXPECT_TRUE(Exists(data));

  // The current folder with a DB.db wins over the data folder.
  MakeDb(current);
  choice = ChooseLibraryFolder("", current, data);
  EXPECT_EQ(choice.Folder, current);
  EXPECT_FALSE(choice.Created);

  // A named folder wins over both; a relative name is taken from the current folder.
  choice = ChooseLibraryFolder("gemeinde", current, data);
  EXPECT_EQ(choice.Folder, current + "/gemeinde");
  EXPECT_TRUE(choice.Created);
  // The trailing slash is dropped from the chosen path.
  choice = ChooseLibraryFolder(Path("elsewhere/lib/"), current, data);
  EXPECT_EQ(choice.Folder, Path("elsewhere/lib"));
  EXPECT_EQ(choice.Error, "");
}

// Each refusal leaves Folder empty and carries a German reason. The data folder and the current
// folder must not be created as a side effect, even though both were passed in.
TEST_F(LibraryFolder, RefusesWhatCannotHoldALibraryAndCreatesNothingElse) {
  const std::string data = Path("data/Halvyn");
  QFile file(QString::fromStdString(Path("a-file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    std::string folder, message;
  };
  // /proc refuses new files even to root, where permission bits do not.
  const Case cases[] = {
      {Path("a-file"), "ist eine Datei"},
      {Path("a-file/sub"), "kann nicht angelegt werden"},
      {"/proc/self", "kann nicht geschrieben werden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const TLibraryChoice choice = ChooseLibraryFolder(c.folder, Path("current"), data);
    EXPECT_EQ(choice.Folder, "");
    EXPECT_NE(choice.Error.find(c.message), std::string::npos) << choice.Error;
  }
  EXPECT_FALSE(Exists(data));
  EXPECT_FALSE(Exists(Path("current")));
}

} // namespace
} // namespace halvyn
