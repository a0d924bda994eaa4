#include "app/USystem.h"

#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/UTheme.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace halvyn {

TSystem* System = nullptr;

TSystem::TSystem(const std::string& databaseFile) {
  SeedGUIDGenerator(TickCountMs());
  // Failed loads and saves report through the platform log from now on.
  SetLogSink([this](const std::string& line) { Log(line); });
  Renderer = std::make_unique<TOpenGL>();
  SetRenderer(Renderer.get());
  LiveView = std::make_unique<TViewControl>(*this);
  Preview = std::make_unique<TViewControl>(*this);
  Database = std::make_unique<TCachingDatabase>(databaseFile);
  // What was stored may be on screen: its new state is drawn.
  Database->OnSaved = [](TCacheable*) { RequestRedraw(); };
  SetEnvironment(this, Database.get(), &Design);
  // The views' choice between the service's design and the default design.
  SetViewDesignSource([this]() -> TTheme* {
    auto* service = Service.As<TService>();
    if (DesignPrecedence > 1 && service && service->Design())
      return service->Design();
    return Design.As<TTheme>();
  });
}

TSystem::~TSystem() {
  SetViewDesignSource({});
  LiveView.reset();
  Preview.reset();
  Service.SetTarget(nullptr);
  Design.SetTarget(nullptr);
  SetEnvironment(this, Database.get(), nullptr);
  Database.reset();
  SetEnvironment(nullptr, nullptr, nullptr);
  SetRenderer(nullptr);
  Renderer.reset();
  SetLogSink({});
}

void TSystem::Start() {
  auto* service = new TService;
  service->Name = "New Service";
  service->ItemEffect = std::make_unique<TEffect>(3, false, 1.0, 4.0, 0.7);
  service->StepEffect = std::make_unique<TEffect>(2, true, 1.0, 0.0, 1.0);
  Service.SetTarget(service);

  const int64_t guid = Database->FindByName("Standarddesign", "TTheme");
  Design.SetTarget(TTheme::Load(*Database, guid));
  if (Design.Target())
    return;
  TTheme* design = TTheme::CreateDefaultDesign();
  Design.SetTarget(design);
  Database->Save(design);
  if (TTextureMedia* background = design->GetBackground())
    Database->Save(background);
  // A style used by two fields is saved twice, as the fields name it.
  for (int i = 0; i < 4; ++i)
    if (TFont* font = design->GetFont(i))
      Database->Save(font);
}

void TSystem::Log(const std::string& message) {
  FLog.push_back(message);
  if (OnLog)
    OnLog(message);
}

} // namespace halvyn
