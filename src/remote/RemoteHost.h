// What the web remote control sees of the program and may ask of it: a
// snapshot of the state (service, live entry and step, screen mode,
// language) and the commands the remote pages send. The program implements
// TRemoteHost over its own commands on the user interface thread; the
// network side only ever talks to this interface, never to windows or views.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halvyn {

struct TRemoteEntry {
  std::string Name; // UTF-8
  std::string Kind; // "song", "media", "bible", "other"
};

struct TRemoteStep {
  std::string Label; // the label's name ("Strophe 1"), empty for a step without one
  std::string Text;  // the slide's text, lines separated by "\n"
};

struct TRemoteState {
  std::vector<TRemoteEntry> Service;
  int Entry = -1;                 // the service entry shown live, -1 when none is known
  std::string Title;              // the live item's name, empty when nothing is live
  std::vector<TRemoteStep> Steps; // the live step list
  int Step = -1;                  // index into Steps of the step shown live, -1 for none
  std::string Text;               // the live slide's text
  std::string Next;               // the following slide's text, empty at the end
  std::string ScreenMode = "normal";
  std::string Language;           // "de", "en", "de-en", "en-de"; empty when nothing is live
};

enum class TRemoteCommandKind { Next, Previous, NextEntry, PreviousEntry, Goto, ScreenMode, Language };

struct TRemoteCommand {
  TRemoteCommandKind Kind = TRemoteCommandKind::Next;
  int Entry = -1;       // Goto: the service entry to show at its start, -1 for the live one
  int Step = -1;        // Goto: the step of that entry to show, -1 for its start
  std::string Mode;     // ScreenMode: "normal", "black", "freeze", "background", "disabled"
  std::string Language; // Language: "de", "en", "de-en", "en-de"
};

// The screen modes the API knows, in their wire spelling.
inline const std::vector<std::string>& RemoteScreenModes() {
  static const std::vector<std::string> modes{"normal", "black", "freeze", "background", "disabled"};
  return modes;
}
// The language modes 0..3 of an item in their wire spelling.
inline const std::vector<std::string>& RemoteLanguages() {
  static const std::vector<std::string> languages{"de", "en", "de-en", "en-de"};
  return languages;
}
inline std::string RemoteLanguageOf(int mode) {
  return mode >= 0 && mode < 4 ? RemoteLanguages()[static_cast<size_t>(mode)] : std::string();
}

class TRemoteHost {
public:
  virtual ~TRemoteHost() = default;
  // The state as it is now.
  virtual TRemoteState State() = 0;
  // Runs the command; false with a German reason in error when it could not
  // (nothing changed then).
  virtual bool Command(const TRemoteCommand& command, std::string& error) = 0;
  // Called on the user interface thread after anything in the state changed,
  // whoever changed it. Set by the server.
  std::function<void()> OnChanged;
};

} // namespace halvyn
