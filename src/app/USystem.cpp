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
}

TSystem::~TSystem() {
  Service.SetTarget(nullptr);
  Design.SetTarget(nullptr);
  Database.reset();
  SetLogSink({});
}

void TSystem::Log(const std::string& message) {
  FLog.push_back(message);
  if (OnLog)
    OnLog(message);
}

} // namespace halvyn
