// Where the remote control's settings come from: the settings store (switch,
// port and the stored forms of the two passwords, never a password itself)
// or, for one run, the command line:
//   --remote-port PORT --remote-password-file FILE [--remote-readonly-password-file FILE]
// A password file's first line is the password. A password is never taken
// from the command line itself.
#pragma once

#include <QStringList>

#include <string>

namespace halvyn {

struct TRemoteSettings {
  bool Enabled = false;
  int Port = 8765;
  std::string PasswordHash;         // HashRemotePassword's form, empty for none
  std::string ReadOnlyPasswordHash; // the same for stage and overlay, empty for none

  // From and to QSettings (group "Remote").
  static TRemoteSettings Load();
  void Save() const;
};

// Reads the command line's remote options into settings (Enabled set, the
// passwords hashed). Answers false when there are none; with error set when
// they are wrong (a missing or unreadable file, an empty password, a bad
// port, a password given directly).
bool RemoteSettingsFromArguments(const QStringList& arguments, TRemoteSettings& settings, std::string& error);

// The first line of the file without its line end; false with a German
// reason when it cannot be read or the line is empty.
bool ReadPasswordFile(const QString& path, std::string& password, std::string& error);

} // namespace halvyn
