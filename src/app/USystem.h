// The system object: the shared state of the running program. It owns the item
// database (and, as the program grows, the renderer and the two views), holds
// the current service and the default design, carries the fixed settings and
// collects the log that the main window shows.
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
#include "render/UHelpers.h"

namespace halvyn {

class TSystem {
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

  // Settings. They take these values at every start and are never stored.
  int32_t FirstOrderPos = 0;          // lowest order position an item may rest on; 0 gives a title step
  int32_t SongInfoMode = 0;           // song information: 0 title step only, 1 also every verse, else never
  bool TextAspectCorrection = true;   // texts scaled horizontally by 1 / the output aspect
  double OutputAspect = 0.0;          // fixed width/height of the output; 0 = the target's own
  bool ScaleFromEdge = true;          // output scaling anchored at an edge instead of the centre
  TVec2 OutputOffset{0.0, 0.0};       // translation of the output picture
  TVec2 OutputScale{1.0, 1.0};        // scale of the output picture
  bool WordWrap = true;               // text blocks wrap at their width and clip
  double ViewAspect = 1.25;           // width/height of the live and preview areas
  int32_t ThumbnailWidth = 120;       // media thumbnail width in pixels; height is 0.75 times it
  int32_t DesignPrecedence = 3;       // 1 default design only, 2 the service's wins, 3 the item's own wins
  bool ShowTabCaptions = true;        // docked tabs show their panel's caption
  bool ListBlankSteps = false;        // step lists also show steps without a label
  bool SaveInstantEdits = true;       // an in-place edit stores the item at once
  bool SearchTags = true;             // the library search also matches the Tags column
  bool SearchWhileTyping = true;      // library lists follow each keystroke in their search box
  std::string MediaFolder = "Media/"; // folder of the media files, relative to the current directory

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
