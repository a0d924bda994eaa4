// The system object: the shared state of the running program. It owns the item
// database (and, as the program grows, the renderer and the two views), holds
// the current service and the default design, carries the fixed settings (its
// TSettings part) and collects the log that the main window shows. It installs
// itself as the content classes' environment for its life.
//
// Exactly one exists while the main window lives; the global System points at
// it and is nullptr before and after. Code that can run outside that period
// (resize events) tests it first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ULive.h"
#include "app/UViewControl.h"
#include "persistence/UDatabase.h"
#include "persistence/UReference.h"
#include "content/UEnvironment.h"
#include "render/URenderer.h"

class QTimer;

namespace halvyn {

class TTheme;

class TSystem : public TSettings {
public:
  // Seeds the GUID generator, fixes the settings, creates the renderer, the
  // two views, the empty Service and Design references and opens (or creates)
  // the item database.
  explicit TSystem(const std::string& databaseFile = "DB.db");
  // Destroys the views, frees Service, then Design, releases the database
  // (its cache first), then destroys the renderer.
  ~TSystem();
  TSystem(const TSystem&) = delete;
  TSystem& operator=(const TSystem&) = delete;

  // The current service; empty until the system is started.
  TReference Service;
  // The default design, the one named "Standarddesign"; empty until started.
  TReference Design;
  std::unique_ptr<TCachingDatabase> Database;
  std::unique_ptr<TOpenGL> Renderer;
  std::unique_ptr<TViewControl> LiveView;
  std::unique_ptr<TViewControl> Preview;
  // The operator's live commands and screen modes over LiveView.
  std::unique_ptr<TLive> Live;

  // Creates the start-up service "New Service" with its two effects, and finds
  // the default design "Standarddesign" in the library or creates and stores it.
  // With an application object, it also starts asking a library that does
  // not answer again every two seconds (CheckLibrary), and gives the library's
  // page cache back once nothing has read it for LibraryIdleMs.
  void Start();
  static constexpr int LibraryIdleMs = 10000;

  // Finds the default design: the first stored "Standarddesign" that loads,
  // its missing font styles and background made again and stored; or else a
  // new one, stored with its styles and background in one transaction. While
  // the library does not answer, a new one is kept in memory only, and the
  // look-up runs again when it answers (so that at most one is ever stored).
  void EstablishDefaultDesign();
  // Asks a library that did not answer again; when it answers again, the
  // default design is looked up if it was not, and OnLibraryBack is called.
  void CheckLibrary();
  // The lists fill again: the library answers after a time it did not.
  std::function<void()> OnLibraryBack;

  // Appends a line to the log and tells the observer.
  void Log(const std::string& message);
  const std::vector<std::string>& LogLines() const { return FLog; }
  // Called with every new line (the main window's info box).
  std::function<void(const std::string&)> OnLog;

private:
  // Gives a loaded default design new font styles and a new background where
  // the ones it names are missing (a first start cut off before they were
  // stored), and stores what it made.
  void RepairDefaultDesign(TTheme& design);
  std::vector<std::string> FLog;
  // Whether Design is stored in the library (or came from it).
  bool FDesignStored = false;
  std::unique_ptr<QTimer> FLibraryTimer;
};

// The one system object, or nullptr outside its life.
extern TSystem* System;

} // namespace halvyn
