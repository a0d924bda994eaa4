// The program's side of the web remote control: TRemoteHost over the system
// object, through the same commands the windows use (stepping the live view,
// a service entry or a step of the live list shown live through the
// Selection). It runs on the user interface thread only. A 20 ms check of a
// small fingerprint of the state (service entries, live control and its
// step, change time, screen mode) tells the server of every change, whoever
// made it, without the windows having to report.
//
// Screen modes and the live entry's language go through the replaceable
// functions SetScreenMode/GetScreenMode and SetLanguage, so the program can
// connect them to its screen-mode and language commands.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

#include "remote/RemoteHost.h"

namespace halvyn {

class TSystem;
class TItemControl;

class TAppRemoteHost : public QObject, public TRemoteHost {
public:
  // Works on the global System (nothing while there is none).
  explicit TAppRemoteHost(QObject* parent = nullptr);

  TRemoteState State() override;
  bool Command(const TRemoteCommand& command, std::string& error) override;

  // Told after the live view shows another item or control (the window
  // refills its live step list) and after a step within it (it repaints).
  std::function<void()> OnLiveListChanged;
  std::function<void()> OnLiveStepped;

  // Screen modes: "normal" needs nothing; anything else is refused until the
  // program connects its own commands here.
  std::function<bool(const std::string& mode, std::string& error)> SetScreenMode;
  std::function<std::string()> GetScreenMode;
  // The live entry's language (0 de, 1 en, 2 de-en, 3 en-de); the default
  // shows the live control in that language (see DefaultSetLanguage).
  std::function<bool(int mode, std::string& error)> SetLanguage;

  // Compares the state's fingerprint with the last one and reports a change.
  void CheckForChange();

private:
  bool Step(int delta, std::string& error);
  bool GotoEntry(int entry, std::string& error);
  bool GotoStep(int step, std::string& error);
  bool DefaultSetLanguage(int mode, std::string& error);
  int LiveEntry();
  std::string Fingerprint();
  QTimer FTimer;
  std::string FLastFingerprint;
  int FLiveEntry = -1; // the entry shown live last through the remote
};

} // namespace halvyn
