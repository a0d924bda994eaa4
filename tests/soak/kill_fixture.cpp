// Writes the folder the kill test (scripts/kill_test.sh) runs the program in:
// DB.db with four songs in the four language modes and a design over a
// gradient, a service of them saved as Sonntag.gdablauf, and the recovery
// file of that service with its German-English entry live at the title, so the
// program starts with a running service.
#include <cstdio>
#include <filesystem>

#include "app/UServiceFile.h"
#include "app/UServiceSession.h"
#include "content/UEnvironment.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "persistence/UDatabase.h"
#include "render/UEffect.h"

using namespace halvyn;
namespace fs = std::filesystem;

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kill_fixture FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder / "Media");
  TSettings settings;
  settings.MediaFolder = (folder / "Media").string() + "/";
  int status = 0;
  {
    TCachingDatabase db((folder / "DB.db").string());
    SetEnvironment(&settings, &db, nullptr);
    auto* gradient = new TGradient;
    gradient->Name = "Verlauf";
    auto* design = new TTheme;
    design->Name = "Abend";
    design->SetBackground(gradient);
    db.Save(gradient);
    db.Save(design);
    TRef<TService> service(new TService);
    service->Name = "Sonntag";
    service->ItemEffect = std::make_unique<TEffect>(3, false, 1.0, 4.0, 0.7);
    service->StepEffect = std::make_unique<TEffect>(2, true, 1.0, 0.0, 1.0);
    const char* names[] = {"Großer Gott", "Lobe den Herren", "Amazing Grace", "Komm, Herr, segne uns"};
    for (int mode = 0; mode < 4; ++mode) {
      auto* song = new TSong;
      song->Name = names[mode];
      song->LanguageMode = mode;
      song->SetOrder(0, "1 r 2 r");
      song->SetOrder(1, "1 2");
      song->SetVerses(2, 0, {"Strophe eins", "zweite Folie"});
      song->SetVerses(3, 0, {"Strophe zwei"});
      song->SetVerses(1, 0, {"Refrain"});
      song->SetVerses(2, 1, {"Verse one"});
      song->SetVerses(3, 1, {"Verse two"});
      if (mode % 2)
        song->SetDesign(design);
      db.Save(song);
      service->AddItem(song);
    }
    std::string message;
    const std::string file = fs::absolute(folder / "Sonntag.gdablauf").string();
    if (!SaveServiceFile(file, *service.Get(), db, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      status = 1;
    }
    TRecoveryData data;
    data.FilePath = file;
    std::vector<std::string> warnings;
    data.Service = GatherService(*service.Get(), db, warnings);
    // The German-English song is live: its steps change the language too.
    TItemControl* live = service->Control(2);
    data.Live = TRecoveryLive{2, live->GetItem()->GUID, "TSong", live->DefaultMode, live->StateText()};
    if (!ReplaceFileAtomically(RecoveryPathFor((folder / "DB.db").string()), RecoveryText(data)))
      status = 1;
    for (int i = 0; i < service->Count(); ++i)
      std::printf("%lld\n", static_cast<long long>(service->Control(i)->GetItem()->GUID));
    SetEnvironment(nullptr, nullptr, nullptr);
  }
  return status;
}
