// The remote control's settings and command-line options.
#include "remote/RemoteSettings.h"

#include <QFile>
#include <QSettings>

#include "remote/OffThread.h"
#include "remote/RemoteAuth.h"

namespace halvyn {

// QSettings with no arguments uses the application's organisation and name, so settings are stored
// per application.
TRemoteSettings TRemoteSettings::Load() {
  QSettings store;
  TRemoteSettings settings;
  store.beginGroup("Remote");
  settings.Enabled = store.value("Enabled", false).toBool();
  settings.Port = store.value("Port", settings.Port).toInt();
  // A stored port outside 1 to 65535 falls back to the default of a freshly built TRemoteSettings.
  if (settings.Port < 1 || settings.Port > 65535)
    settings.Port = TRemoteSettings().Port;
  // Absent hashes read as empty strings.
  settings.PasswordHash = store.value("PasswordHash").toString().toStdString();
  settings.ReadOnlyPasswordHash = store.value("ReadOnlyPasswordHash").toString().toStdString();
  return settings;
}

void TRemoteSettings::Save() const {
  QSettings store;
  store.beginGroup("Remote");
  store.setValue("Enabled", Enabled);
  store.setValue("Port", Port);
  store.setValue("PasswordHash", QString::fromStdString(PasswordHash));
  store.setValue("ReadOnlyPasswordHash", QString::fromStdString(ReadOnlyPasswordHash));
}

bool ReadPasswordFile(const QString& path, std::string& password, std::string& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = "Passwortdatei nicht lesbar: " + path.toStdString();
    return false;
  }
  // Only the first line is read, and its length is capped; anything after it in the file is
  // ignored.
  QByteArray line = file.readLine(4097);
  // Strips any mix of trailing CR and LF, so "pw\r\n" gives "pw"; spaces are kept as part of the
  // password.
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  if (line.isEmpty()) {
    error = "Passwortdatei ohne Passwort: " + path.toStdString();
    return false;
  }
  password = line.toStdString();
  return true;
}

bool RemoteSettingsFromArguments(const QStringList& arguments, TRemoteSettings& settings, std::string& error) {
  QString port, passwordFile, readOnlyFile;
  bool any = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // A missing value sets the error but does not stop the loop; the error is acted on once the
    // loop has finished.
    auto value = [&](QString& out) {
      any = true;
      if (i + 1 >= arguments.size()) {
        error = argument.toStdString() + " ohne Wert";
        return;
      }
      out = arguments[++i];
    };
    if (argument == "--remote-port")
      value(port);
    else if (argument == "--remote-password-file")
      value(passwordFile);
    else if (argument == "--remote-readonly-password-file")
      value(readOnlyFile);
    else if (argument.startsWith("--remote-password") || argument.startsWith("--remote-readonly-password")) {
      error = "Ein Passwort wird nur aus einer Datei gelesen (--remote-password-file)";
      return false;
    }
  }
  // With no remote option at all this returns false and leaves error empty, which lets the caller
  // tell "not asked for" apart from a real error.
  if (!any || !error.empty())
    return false;
  bool ok = false;
  // An absent port leaves an empty string, which fails toInt, so the port is required whenever any
  // remote option is given.
  const int number = port.toInt(&ok);
  if (!ok || number < 1 || number > 65535) {
    error = "--remote-port braucht eine Portnummer von 1 bis 65535";
    return false;
  }
  if (passwordFile.isEmpty()) {
    error = "--remote-password-file fehlt";
    return false;
  }
  std::string password;
  if (!ReadPasswordFile(passwordFile, password, error))
    return false;
  TRemoteSettings result;
  result.Enabled = true;
  result.Port = number;
  // Hashing runs off this thread; the read-only password reuses the same variable, so it is read
  // only after the first hash is done.
  result.PasswordHash = WaitOffThread<std::string>([&] { return HashRemotePassword(password); });
  if (!readOnlyFile.isEmpty()) {
    if (!ReadPasswordFile(readOnlyFile, password, error))
      return false;
    result.ReadOnlyPasswordHash = WaitOffThread<std::string>([&] { return HashRemotePassword(password); });
  }
  // Settings are replaced only once every step has succeeded, so any failure leaves the caller's
  // values untouched.
  settings = result;
  return true;
}

} // namespace halvyn
