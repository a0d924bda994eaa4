// Long-running and start-up measurements of the real program under Xvfb; not
// part of the test run.
//
//   halvyn_soak makedb FILE N     a library of N songs (two-language lyrics)
//   halvyn_soak soak MINUTES      in a folder with DB.db: the main window with
//                                 a service of the first 20 songs, Page Down
//                                 every 2 s, the next entry live at each song's
//                                 end; prints resident memory after the first
//                                 minute and at the end, frames drawn, stalls
//   halvyn_soak startup           in a folder with DB.db: milliseconds from the
//                                 program's start to the first frame drawn,
//                                 resident memory then, and processor time per
//                                 second while a slide stands live
#include <QApplication>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "platform/GLContext.h"
#include "platform/qt/QtPlatform.h"
#include "render/UText.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/LibraryList.h"

using namespace halvyn;
using Clock = std::chrono::steady_clock;

namespace {

const Clock::time_point ProcessStart = Clock::now();

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int MakeDB(const std::string& file, int count) {
  std::remove(file.c_str());
  TDatabase db(file);
  std::mt19937 random(1);
  const char* const words[] = {"Herr", "Gott", "Gnade", "Licht", "Freude", "Himmel", "Erde", "singen",
                               "Liebe", "glory", "grace", "heart", "praise", "King", "Seele", "Frieden"};
  auto line = [&] {
    std::string text;
    for (int w = 0; w < 6; ++w)
      text += std::string(w ? " " : "") + words[random() % 16];
    return text;
  };
  auto slide = [&] { return line() + "\r\n" + line() + "\r\n" + line() + "\r\n" + line(); };
  db.Exec("BEGIN;");
  for (int i = 0; i < count; ++i) {
    TRef<TSong> song(new TSong);
    song->Name = "Lied " + std::to_string(i + 1) + " " + line().substr(0, 20);
    song->Authors = "Verfasser " + std::to_string(i % 97);
    song->SetOrder(0, "i1r2r3rbro");
    for (int language = 0; language < 2; ++language) {
      song->SetVerses(0, language, {slide()});
      song->SetVerses(1, language, {slide(), slide()});
      for (int v = 2; v <= 4; ++v)
        song->SetVerses(v, language, {slide(), slide()});
      song->SetVerses(11, language, {slide()});
      song->SetVerses(13, language, {slide()});
    }
    db.Save(song.Get());
  }
  db.Exec("COMMIT;");
  std::printf("%d songs in %s\n", count, file.c_str());
  return 0;
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc >= 4 && std::string(argv[1]) == "makedb")
    return MakeDB(argv[2], std::stoi(argv[3]));
  if (argc < 2)
    return 2;
  const std::string mode = argv[1];
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  TQtMessageHandler messages;
  SetMessageHandler(&messages);
  int result = 0;
  {
    TOutputForm output;
    TMainForm form(&output);
    form.setGeometry(0, 0, 1600, 880);
    form.show();
    output.show(); // the projector window is drawn too

    if (mode == "startup") {
      auto* poll = new QTimer(&form);
      auto firstFrame = std::make_shared<bool>(false);
      QObject::connect(poll, &QTimer::timeout, [&, poll, firstFrame] {
        if (*firstFrame || !System || System->Renderer->TargetsDrawn == 0)
          return;
        *firstFrame = true;
        poll->stop();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ProcessStart).count();
        std::printf("start to first frame: %lld ms, resident %ld KiB, songs listed %d\n", static_cast<long long>(ms),
                    ResidentKiB(), form.SongList->count());
        // A slide live, then nothing happens: what does standing cost?
        form.SongList->setCurrentRow(0);
        form.SelectSongs();
        form.ToView(form.LiveviewList);
        form.ViewNext(form.LiveviewList);
        QTimer::singleShot(3000, [&] {
          const double cpu0 = CpuSeconds();
          const uint64_t drawn0 = System->Renderer->TargetsDrawn;
          QTimer::singleShot(10000, [&, cpu0, drawn0] {
            std::printf("standing slide: %.1f %% of one core, %.1f target pictures per second\n",
                        (CpuSeconds() - cpu0) / 10.0 * 100.0,
                        static_cast<double>(System->Renderer->TargetsDrawn - drawn0) / 10.0);
            form.close();
          });
        });
      });
      poll->start(1);
    } else if (mode == "soak") {
      const double minutes = argc > 2 ? std::stod(argv[2]) : 30;
      // The service: the first 20 songs of the list.
      for (int i = 0; i < 20 && i < form.SongList->count(); ++i) {
        form.SongList->setCurrentRow(i);
        form.SelectSongs();
        form.ToService();
      }
      form.ServiceList->setCurrentRow(0);
      form.SelectServiceItems();
      form.ToView(form.LiveviewList);
      auto entry = std::make_shared<int>(0);
      auto lastFrames = std::make_shared<uint64_t>(0);
      auto stalls = std::make_shared<int>(0);
      auto* step = new QTimer(&form);
      QObject::connect(step, &QTimer::timeout, [&, entry, lastFrames, stalls] {
        if (!System)
          return;
        const uint64_t frames = System->Renderer->FrameCount;
        if (frames == *lastFrames)
          ++*stalls;
        *lastFrames = frames;
        if (!System->LiveView->Move(+1, VerseStep)) {
          *entry = (*entry + 1) % form.ServiceList->count();
          form.ServiceList->setCurrentRow(*entry);
          form.SelectServiceItems();
          form.ToView(form.LiveviewList);
        }
        form.LiveviewList->viewport()->update();
      });
      step->start(2000);
      QTimer::singleShot(60000, [] { std::printf("after 1 minute: resident %ld KiB\n", ResidentKiB()); });
      QTimer::singleShot(static_cast<int>(minutes * 60000), [&, stalls] {
        std::printf("after %.0f minutes: resident %ld KiB, frames %llu, stalled 2-second periods %d\n", minutes,
                    ResidentKiB(), static_cast<unsigned long long>(System->Renderer->FrameCount), *stalls);
        form.close();
      });
    }
    result = QApplication::exec();
  }
  DoneTextKit();
  TGLShareGroup::Shutdown();
  SetMessageHandler(nullptr);
  std::fflush(stdout);
  return result;
}
