// The "Fernsteuerung" settings window and the remote control it runs: the
// switch, the port, the password and the read-only password for stage and
// overlay, and the addresses to open on a phone. It owns the program's
// remote host, the sessions and the server for the run, and connects the
// host to the main window's live step list.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "app/URemoteHost.h"
#include "remote/RemoteAuth.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace halvyn {

class TMainForm;

class TRemoteForm : public QDialog {
  Q_OBJECT
public:
  explicit TRemoteForm(TMainForm* mainForm, QWidget* parent = nullptr);
  ~TRemoteForm() override;

  // Starts the server as the command line says (for this run only), else as
  // the stored settings say. Answers false when the command line was wrong.
  bool StartFromArguments(const QStringList& arguments);
  // Runs the server with these settings (stops it when they are off); false
  // with a German reason when it could not listen.
  bool Apply(const TRemoteSettings& settings, std::string& error);

  void showEvent(QShowEvent* event) override;

  TAppRemoteHost Host;
  TRemoteAuth Auth;
  TRemoteServer Server;

  QCheckBox* cbRemoteEnabled = nullptr;
  QSpinBox* edRemotePort = nullptr;
  QLineEdit* edRemotePassword = nullptr;
  QLineEdit* edRemoteReadOnlyPassword = nullptr;
  QLabel* lbRemoteAddress = nullptr;
  QLabel* imgRemoteQr = nullptr; // the Fernbedienung's address as a QR code (when built with libqrencode)

private:
  void ShowSettings();
  void Accept();
  void Log(const std::string& line);
  TRemoteSettings FSettings;
};

} // namespace halvyn
