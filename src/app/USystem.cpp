#include "app/USystem.h"

#include <QCoreApplication>
#include <QTimer>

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
  Live = std::make_unique<TLive>(*this);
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
  FLibraryTimer.reset();
  Live.reset();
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

  EstablishDefaultDesign();

  if (QCoreApplication::instance() && !FLibraryTimer) {
    FLibraryTimer = std::make_unique<QTimer>();
    FLibraryTimer->setInterval(2000);
    QObject::connect(FLibraryTimer.get(), &QTimer::timeout, [this] {
      try {
        CheckLibrary();
        // Searches fill the page cache; while none runs, its memory goes back.
        if (Database)
          Database->ReleaseCacheWhenIdle(LibraryIdleMs);
      } catch (const std::exception& e) {
        Log(std::string("Die Bibliothek: ") + e.what());
      }
    });
    FLibraryTimer->start();
  }
}

namespace {
// The design, its background and its four fields' font styles, in this order;
// a style used by two fields is named twice, as the fields name it.
std::vector<TCacheable*> DesignRows(TTheme& design) {
  std::vector<TCacheable*> rows{&design, design.GetBackground()};
  for (int i = 0; i < 4; ++i)
    rows.push_back(design.GetFont(i));
  return rows;
}
} // namespace

void TSystem::EstablishDefaultDesign() {
  const auto guids = Database->FindAllByName("Standarddesign", "TTheme");
  // A row that does not load (damaged) is passed over for the next one.
  for (int64_t guid : guids.value_or(std::vector<int64_t>{})) {
    TTheme* stored = nullptr;
    try {
      stored = TTheme::Load(*Database, guid);
    } catch (const std::exception&) {
      stored = nullptr;
    }
    if (!stored)
      continue;
    Design.SetTarget(stored);
    FDesignStored = true;
    RepairDefaultDesign(*stored);
    return;
  }
  auto* design = Design.As<TTheme>();
  if (!design) {
    design = TTheme::CreateDefaultDesign();
    Design.SetTarget(design);
  }
  // Only a library that answered "there is none" gets a new one; otherwise
  // the look-up runs again when it answers.
  FDesignStored = guids && Database->SaveAll(DesignRows(*design));
}

void TSystem::RepairDefaultDesign(TTheme& design) {
  // A part that did not load because the library stopped answering is not missing.
  if (!design.MissingParts() || !Database->Answers())
    return;
  TRef<TTheme> fresh(TTheme::CreateDefaultDesign());
  std::vector<TCacheable*> rows{&design};
  if (design.StoredBackgroundGUID > 0 && !design.GetBackground()) {
    design.SetBackground(fresh->GetBackground());
    rows.push_back(design.GetBackground());
  }
  for (int i = 0; i < 4; ++i)
    if (design.StoredFontGUIDs[i] > 0 && !design.GetFont(i)) {
      design.SetFont(i, fresh->GetFont(i));
      rows.push_back(design.GetFont(i));
    }
  Log("Das Standarddesign wird ergänzt: Schriftarten oder Hintergrund fehlten.");
  Database->SaveAll(rows);
}

void TSystem::CheckLibrary() {
  if (!Database)
    return;
  if (!Database->Answers())
    Database->Probe();
  if (!Database->TakeAnsweredAgain())
    return;
  if (!FDesignStored && Service.Target())
    EstablishDefaultDesign();
  if (OnLibraryBack)
    OnLibraryBack();
}

void TSystem::Log(const std::string& message) {
  FLog.push_back(message);
  if (OnLog)
    OnLog(message);
}

} // namespace halvyn
