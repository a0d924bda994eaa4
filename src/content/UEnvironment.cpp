/*
 * Holds the environment in file-level pointers that SetEnvironment installs and TEnvironmentScope
 * swaps for its life. Settings falls back to a default-built TSettings, so it never yields a null
 * reference.
 */
#include "content/UEnvironment.h"

#include "content/UTheme.h"
#include "persistence/UReference.h"

namespace halvyn {
namespace {
const TSettings FixedSettings;
const TSettings* CurrentSettings = &FixedSettings;
TDatabase* CurrentDatabase = nullptr;
const TReference* CurrentDesign = nullptr;
// A function-local static, built on first use.
std::function<TTheme*()>& ViewDesignSource() {
  static std::function<TTheme*()> source;
  return source;
}
} // namespace

TTheme* ViewDesign() { return ViewDesignSource() ? ViewDesignSource()() : DefaultDesign(); }
void SetViewDesignSource(std::function<TTheme*()> source) { ViewDesignSource() = std::move(source); }

const TSettings& Settings() { return *CurrentSettings; }
TDatabase* ItemDatabase() { return CurrentDatabase; }
// The design is read through the reference on each call, so re-pointing it takes effect at once.
TTheme* DefaultDesign() { return CurrentDesign ? CurrentDesign->As<TTheme>() : nullptr; }

void SetEnvironment(const TSettings* settings, TDatabase* database, const TReference* defaultDesign) {
  CurrentSettings = settings ? settings : &FixedSettings;
  CurrentDatabase = database;
  CurrentDesign = defaultDesign;
}

// The scope saves all three pointers to restore them, keeps the settings and clears the default
// design.
TEnvironmentScope::TEnvironmentScope(TDatabase* database)
    : FSettings(CurrentSettings), FDatabase(CurrentDatabase), FDesign(CurrentDesign) {
  CurrentDatabase = database;
  CurrentDesign = nullptr;
}

TEnvironmentScope::~TEnvironmentScope() {
  CurrentSettings = FSettings;
  CurrentDatabase = FDatabase;
  CurrentDesign = FDesign;
}

} // namespace halvyn
