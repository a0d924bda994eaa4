#include "app/USystem.h"

#include "platform/Clock.h"
#include "platform/Log.h"

namespace halvyn {

TSystem* System = nullptr;

TSystem::TSystem(const std::string& databaseFile) {
  SeedGUIDGenerator(TickCountMs());
  // Failed loads and saves report through the platform log from now on.
  SetLogSink([this](const std::string& line) { Log(line); });
  Database = std::make_unique<TCachingDatabase>(databaseFile);
  SetEnvironment(this, Database.get(), &Design);
}

TSystem::~TSystem() {
  // Views go first once they exist; then the service and the default design.
  Service.SetTarget(nullptr);
  Design.SetTarget(nullptr);
  SetEnvironment(this, Database.get(), nullptr);
  Database.reset();
  SetEnvironment(nullptr, nullptr, nullptr);
  SetLogSink({});
}

void TSystem::Log(const std::string& message) {
  FLog.push_back(message);
  if (OnLog)
    OnLog(message);
}

} // namespace halvyn
