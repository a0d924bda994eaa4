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

#include "persistence/UDatabase.h"
#include "persistence/UReference.h"
#include "content/UEnvironment.h"

namespace halvyn {

class TSystem : public TSettings {
public:
  // Seeds the GUID generator, fixes the settings, creates the empty Service and
  // Design references and opens (or creates) the item database.
  explicit TSystem(const std::string& databaseFile = "DB.db");
  // Frees Service, then Design, then releases the database (its cache first).
  ~TSystem();
  TSystem(const TSystem&) = delete;
  TSystem& operator=(const TSystem&) = delete;

  // The current service; empty until the system is started.
  TReference Service;
  // The default design, the one named "Standarddesign"; empty until started.
  TReference Design;
  std::unique_ptr<TCachingDatabase> Database;

  // Appends a line to the log and tells the observer.
  void Log(const std::string& message);
  const std::vector<std::string>& LogLines() const { return FLog; }
  // Called with every new line (the main window's info box).
  std::function<void(const std::string&)> OnLog;

private:
  std::vector<std::string> FLog;
};

// The one system object, or nullptr outside its life.
extern TSystem* System;

} // namespace halvyn
