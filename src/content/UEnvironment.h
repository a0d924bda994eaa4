// What the content classes read of the running program: the fixed settings,
// the item database that resolves stored references, and the default design
// that fills what a design leaves open.
//
// The system object installs itself here for its life. Without it (tests, the
// command-line tool) the settings take their fixed values, and there is no
// database and no default design unless the caller installs them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "render/UHelpers.h"

namespace halvyn {

class TDatabase;
class TTheme;
class TReference;

// The settings. They take these values at every start and are never stored.
struct TSettings {
  int32_t FirstOrderPos = 0;          // lowest order position an item may rest on; 0 gives a title step
  int32_t SongInfoMode = 0;           // song information: 0 title step only, 1 also every verse, else never
  bool TextAspectCorrection = true;   // texts scaled horizontally by 1 / the output aspect
  double OutputAspect = 0.0;          // fixed width/height of the output; 0 = the target's own
  bool ScaleFromEdge = true;          // output scaling anchored at an edge instead of the centre
  TVec2 OutputOffset{0.0, 0.0};       // translation of the output picture
  TVec2 OutputScale{1.0, 1.0};        // scale of the output picture
  bool WordWrap = true;               // text blocks wrap at their width and clip
  bool FitText = true;                // an item whose slides overflow their field is drawn smaller (to half size)
  double ViewAspect = 1.25;           // width/height of the live and preview areas
  int32_t ThumbnailWidth = 120;       // media thumbnail width in pixels; height is 0.75 times it
  int32_t DesignPrecedence = 3;       // 1 default design only, 2 the service's wins, 3 the item's own wins
  bool ShowTabCaptions = true;        // docked tabs show their panel's caption
  bool ListBlankSteps = false;        // step lists also show steps without a label
  bool SaveInstantEdits = true;       // an in-place edit stores the item at once
  bool SearchTags = true;             // the library search also matches the Tags column
  bool SearchWhileTyping = true;      // library lists follow each keystroke in their search box
  std::string MediaFolder = "Media/"; // folder of the media files, relative to the current directory
};

// The settings in force: the installed ones, or the fixed defaults.
const TSettings& Settings();
// The item database that resolves stored references, or nullptr.
TDatabase* ItemDatabase();
// The default design, or nullptr.
TTheme* DefaultDesign();

// The design the views draw an item with when the item brings none of its
// own: the service's design where it wins, else the default design. Items
// whose steps depend on the design (a Bible passage's slides) measure with it.
TTheme* ViewDesign();
// Installs where ViewDesign comes from (empty: the default design).
void SetViewDesignSource(std::function<TTheme*()> source);

// Installs the environment (any part may be nullptr); the holder of the
// default design reference may re-point it at any time.
void SetEnvironment(const TSettings* settings, TDatabase* database, const TReference* defaultDesign);

// Installs another item database for its life (checking rows in a scratch
// library) and puts the environment back as it was afterwards.
class TEnvironmentScope {
public:
  explicit TEnvironmentScope(TDatabase* database);
  ~TEnvironmentScope();
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
  const TSettings* FSettings;
  TDatabase* FDatabase;
  const TReference* FDesign;
};

} // namespace halvyn
