// The library side of the program, run in the current folder's DB.db for
// tests/soak/kill_test.sh, which kills it with SIGKILL at random moments and
// then checks the file. Every line is written (and flushed) before and after
// the save it names, so the script knows which saves may be in flight.
//
//   halvyn_kill_target firststart   the system's start as the main window runs
//                                   it: creates DB.db and stores the default design
//   halvyn_kill_target verify       a start; prints "design <GUID> fonts <n>
//                                   background <0|1> stored <rows named Standarddesign>"
//   halvyn_kill_target saves        a start, then saves until killed: a changed
//                                   song, a new song, a new design with its
//                                   gradient and font style stored together
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/USystem.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"

using namespace halvyn;

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int Verify(TSystem& system) {
  auto* design = system.Design.As<TTheme>();
  int fonts = 0;
  for (int i = 0; design && i < 4; ++i)
    fonts += design->GetFont(i) ? 1 : 0;
  const auto stored = system.Database->FindAllByName("Standarddesign", "TTheme");
  Say("design " + std::to_string(design ? design->GUID : -1) + " fonts " + std::to_string(fonts) + " background " +
      std::to_string(design && design->GetBackground() ? 1 : 0) + " stored " +
      std::to_string(stored ? static_cast<int>(stored->size()) : -1));
  return 0;
}

int Saves(TSystem& system) {
  TDatabase& db = *system.Database;
  std::mt19937 random(static_cast<unsigned>(getpid()));
  std::vector<int64_t> songs;
  for (const TSearchEntry& entry : db.Search("", Filters::Songs, false))
    if (entry.Ref)
      songs.push_back(entry.Ref->GUID);
  const std::string run = std::to_string(getpid());
  // Lyrics of 1 to 40 KiB, so that rows span several pages of the file.
  auto lyrics = [&] {
    std::string text;
    const size_t size = 1024 + random() % (40 * 1024);
    while (text.size() < size)
      text += "Zeile " + std::to_string(random()) + "\r\n";
    return text;
  };
  for (int k = 0;; ++k) {
    const std::string name = "Lied " + run + "-" + std::to_string(k);
    switch (k % 3) {
    case 0:
    case 1: {
      TSong* song = nullptr;
      if (k % 3 == 0 && !songs.empty())
        song = TSong::Load(db, songs[random() % songs.size()]);
      TRef<TSong> held(song ? song : new TSong);
      held->Name = name;
      held->SetVerses(2, 0, {lyrics()});
      Say("begin " + std::to_string(held->GUID) + " " + name);
      const bool ok = db.Save(held.Get());
      Say(std::string(ok ? "ok " : "fail ") + std::to_string(held->GUID));
      if (ok && !song)
        songs.push_back(held->GUID);
      break;
    }
    default: {
      TRef<TTheme> design(new TTheme);
      design->Name = "Design " + run + "-" + std::to_string(k);
      auto* gradient = new TGradient;
      gradient->Name = "Verlauf " + run + "-" + std::to_string(k);
      design->SetBackground(gradient);
      auto* font = new TFont;
      font->Name = "Schrift " + run + "-" + std::to_string(k);
      design->SetFont(0, font);
      Say("batch " + std::to_string(design->GUID) + " " + std::to_string(gradient->GUID) + " " +
          std::to_string(font->GUID));
      const bool ok = db.SaveAll({design.Get(), gradient, font});
      Say(ok ? "batch-ok" : "batch-fail");
      break;
    }
    }
  }
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc < 2)
    return 2;
  const std::string mode = argv[1];
  TSystem system("DB.db");
  system.Start();
  if (mode == "firststart") {
    Say("started");
    return 0;
  }
  if (mode == "verify")
    return Verify(system);
  if (mode == "saves")
    return Saves(system);
  return 2;
}
