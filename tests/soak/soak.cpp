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
//   halvyn_soak measure [VIDEO] [--every-tick]
//                                 in a folder with DB.db: processor time per
//                                 second with a standing slide, with running
//                                 transitions, with a playing video background
//                                 (the file VIDEO in the media folder), and the
//                                 time from Page Down to the first changed
//                                 pixel of the output window (read back from
//                                 the X server), over 20 steps; beside each
//                                 processor figure the X server's own share
//   halvyn_soak modes             in a folder with DB.db: processor time per
//                                 second while the live view steps (a step
//                                 every 1.1 s) with the output window hidden,
//                                 shown, in Einfrieren and in Deaktivieren,
//                                 with the output pictures drawn; then the
//                                 time from the B key to the first changed
//                                 and to the first all-black output picture
//   halvyn_soak memory            in a folder with DB.db: resident, unique
//                                 (private) and proportional memory 3 s and
//                                 15 s after the first frame (the library's
//                                 page cache goes back after 10 s without a
//                                 read), with the output window shown, after
//                                 the first primitive the OpenGL driver drew
//                                 (one plain quad, offscreen), after 1 and 20
//                                 songs were shown live step by step and
//                                 after 20 more
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "app/UCommands.h"
#include "app/ULive.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "platform/GLContext.h"
#include "platform/qt/QtPlatform.h"
#include "render/UGL.h"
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

// Resident, private (unique) and proportional set sizes in KiB.
struct TMemory {
  long Rss = -1, Private = 0, Pss = -1, Anonymous = -1, File = -1;
};
TMemory Memory() {
  TMemory memory;
  {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("RssAnon:", 0) == 0)
        memory.Anonymous = std::stol(line.substr(8));
      else if (line.rfind("RssFile:", 0) == 0)
        memory.File = std::stol(line.substr(8));
    }
  }
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  auto value = [&](const char* key) { return std::stol(line.substr(std::string(key).size())); };
  while (std::getline(rollup, line)) {
    if (line.rfind("Rss:", 0) == 0)
      memory.Rss = value("Rss:");
    else if (line.rfind("Pss:", 0) == 0)
      memory.Pss = value("Pss:");
    else if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
      memory.Private += value("Private_Dirty:");
  }
  return memory;
}

void PrintMemory(const char* when) {
  const TMemory memory = Memory();
  std::printf("%-34s resident %6.1f MB (anonymous %5.1f, files %5.1f), unique %6.1f MB, proportional %6.1f MB\n",
              when, memory.Rss / 1024.0, memory.Anonymous / 1024.0, memory.File / 1024.0, memory.Private / 1024.0,
              memory.Pss / 1024.0);
  if (getenv("SOAK_VERBOSE")) {
    const struct mallinfo2 heap = mallinfo2();
    std::printf("    heap of the main arena: %.1f MB in use, %.1f MB free\n", heap.uordblks / 1048576.0,
                heap.fordblks / 1048576.0);
    // Resident memory by mapping: anonymous memory and each file's pages.
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long> byName;
    std::string line, name;
    while (std::getline(smaps, line)) {
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields, name);
        name.erase(0, name.find_first_not_of(' '));
        if (name.empty())
          name = "[anonymous]";
      } else if (line.rfind("Rss:", 0) == 0) {
        byName[name] += std::stol(line.substr(4));
      }
    }
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [mapping, kib] : byName)
      sorted.emplace_back(kib, mapping);
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < sorted.size() && i < 14; ++i)
      std::printf("    %7.1f MB  %s\n", sorted[i].first / 1024.0, sorted[i].second.c_str());
  }
  std::fflush(stdout);
}

// The process id of the X server that serves $DISPLAY (an Xvfb, Xephyr,
// Xorg or Xwayland whose arguments name that display), or -1.
long XServerPid() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return -1;
  std::string name = display;
  if (const size_t dot = name.find('.', name.find(':')); dot != std::string::npos)
    name.erase(dot); // ":99.0" is served by the server of ":99"
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit))
      continue;
    std::ifstream file(entry.path() / "cmdline");
    std::vector<std::string> args;
    for (std::string arg; std::getline(file, arg, '\0');)
      args.push_back(arg);
    if (args.empty())
      continue;
    const std::string program = std::filesystem::path(args[0]).filename().string();
    if (program != "Xvfb" && program != "Xephyr" && program != "Xorg" && program != "X" && program != "Xwayland")
      continue;
    if (std::find(args.begin() + 1, args.end(), name) != args.end())
      return std::stol(pid);
  }
  return -1;
}

// Processor seconds (user + system) the X server has used so far; -1 without one.
double XServerCpuSeconds(long pid) {
  if (pid < 0)
    return -1;
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(file, stat);
  // The fields after the parenthesised command name; utime and stime are the 14th and 15th.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14)
      ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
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
  // The windows' places are written to a settings folder of the tool's own,
  // not into the settings of the user running it.
  QStandardPaths::setTestModeEnabled(true);
  TQtMessageHandler messages;
  SetMessageHandler(&messages);
  int result = 0;
  {
    TOutputForm output;
    TMainForm form(&output);
    form.setGeometry(0, 0, 1600, 880);
    form.show();
    if (mode != "memory")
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
    } else if (mode == "measure") {
      const bool everyTick = argc > 2 && std::string(argv[argc - 1]) == "--every-tick";
      const std::string videoName = argc > 2 && std::string(argv[2]) != "--every-tick" ? argv[2] : "";
      System->Renderer->DrawEveryTick = everyTick;
      // Waiting runs the event loop without spinning, as the program idles.
      auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
      };
      // The X server's share of the same span, printed beside the program's:
      // a program that makes the server work while nothing changes on screen
      // costs that time too.
      const long xServer = XServerPid();
      double xServerPercent = -1;
      auto cpuPerSecond = [&](int seconds, const std::function<void()>& during) {
        const double cpu0 = CpuSeconds();
        const double x0 = XServerCpuSeconds(xServer);
        QElapsedTimer timer;
        timer.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, during);
        if (during)
          tick.start(50);
        wait(seconds * 1000);
        const double elapsed = timer.elapsed() / 1000.0;
        xServerPercent = x0 < 0 ? -1 : (XServerCpuSeconds(xServer) - x0) / elapsed * 100.0;
        return (CpuSeconds() - cpu0) / elapsed * 100.0;
      };
      auto xServerText = [&] {
        char text[64];
        if (xServerPercent < 0)
          std::snprintf(text, sizeof text, "X server not found");
        else
          std::snprintf(text, sizeof text, "X server %.2f %%", xServerPercent);
        return std::string(text);
      };
      wait(2000);
      form.SongList->setCurrentRow(0);
      form.SelectSongs();
      form.ToView(form.LiveviewList);
      form.ViewNext(form.LiveviewList);
      wait(2000);
      std::printf("%s drawing\n", everyTick ? "every-tick" : "on-demand");
      {
        const double program = cpuPerSecond(10, nullptr);
        std::printf("standing slide: %.2f %% of one core (%s)\n", program, xServerText().c_str());
      }
      QElapsedTimer stepTimer;
      stepTimer.start();
      {
        const double program = cpuPerSecond(10, [&] {
          if (stepTimer.elapsed() > 1100) {
            stepTimer.restart();
            if (!System->LiveView->Move(+1, VerseStep))
              System->LiveView->Move(-3, OrderStep);
          }
        });
        std::printf("transitions (a step every 1.1 s): %.1f %% of one core (%s)\n", program, xServerText().c_str());
      }
      wait(1500);
      // Page Down to the first changed pixel of the output window.
      QScreen* screen = output.screen();
      std::vector<double> latencies;
      for (int i = 0; i < 20; ++i) {
        const QImage before = screen->grabWindow(output.winId()).toImage();
        QElapsedTimer timer;
        timer.start();
        if (!form.FormKeyUp(Qt::Key_PageDown))
          break;
        double ms = -1;
        const uint64_t drawnBefore = System->Renderer->TargetsDrawn;
        double drawnAt = -1;
        while (timer.elapsed() < 2000) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
          if (drawnAt < 0 && System->Renderer->TargetsDrawn != drawnBefore)
            drawnAt = static_cast<double>(timer.nsecsElapsed()) / 1e6;
          if (screen->grabWindow(output.winId()).toImage() != before) {
            ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            break;
          }
        }
        latencies.push_back(ms);
        if (getenv("SOAK_VERBOSE"))
          std::printf("  step %d: first drawing %.1f ms, first changed pixel %.1f ms\n", i, drawnAt, ms);
        if (!System->LiveView->Current() || System->LiveView->Current()->Label < 0)
          System->LiveView->Move(-3, OrderStep);
        wait(1300);
      }
      std::sort(latencies.begin(), latencies.end());
      if (!latencies.empty())
        std::printf("Page Down to first changed output pixel: median %.1f ms, maximum %.1f ms over %zu steps\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size());
      if (!videoName.empty()) {
        auto* video = new TVideo;
        video->Name = videoName;
        auto* design = new TTheme;
        design->SetBackground(video);
        TRef<TTheme> hold(design);
        System->LiveView->Current()->DesignOverride.SetTarget(design);
        RequestRedraw();
        video->LoadTexture();
        video->SetPlaying(true);
        wait(1000);
        const double program = cpuPerSecond(10, nullptr);
        std::printf("playing video background (%dx%d): %.1f %% of one core (%s)\n", video->Width, video->Height,
                    program, xServerText().c_str());
        video->SetPlaying(false);
        System->LiveView->Current()->DesignOverride.SetTarget(nullptr);
      }
      form.close();
    } else if (mode == "modes") {
      auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
      };
      TOGLContext* target = nullptr;
      uint64_t outputDrawn = 0;
      wait(2000);
      if ((target = System->Renderer->GetTarget(0))) {
        auto draw = target->DrawProc;
        target->DrawProc = [&outputDrawn, draw] {
          ++outputDrawn;
          draw();
        };
      }
      form.SongList->setCurrentRow(0);
      form.SelectSongs();
      form.ToView(form.LiveviewList);
      form.ViewNext(form.LiveviewList);
      wait(2000);
      // The live view steps every 1.1 s for ten seconds.
      auto stepping = [&](const char* what) {
        const double cpu0 = CpuSeconds();
        const uint64_t drawn0 = outputDrawn;
        QElapsedTimer timer, stepTimer;
        timer.start();
        stepTimer.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
          if (stepTimer.elapsed() > 1100) {
            stepTimer.restart();
            if (!System->LiveView->Move(+1, VerseStep))
              System->LiveView->Move(-3, OrderStep);
          }
        });
        tick.start(50);
        wait(10000);
        std::printf("%-34s %5.1f %% of one core, %llu output pictures\n", what,
                    (CpuSeconds() - cpu0) / (timer.elapsed() / 1000.0) * 100.0,
                    static_cast<unsigned long long>(outputDrawn - drawn0));
      };
      output.hide();
      wait(500);
      stepping("stepping, output window hidden:");
      output.show();
      wait(1000);
      stepping("stepping, output shown:");
      System->Live->SetScreenMode(smFreeze);
      wait(500);
      stepping("stepping, Einfrieren:");
      System->Live->SetScreenMode(smDisabled);
      wait(500);
      stepping("stepping, Deaktivieren:");
      System->Live->SetScreenMode(smNone);
      wait(1500);
      // B to the first changed and the first all-black output picture, read
      // back from the X server.
      QScreen* screen = output.screen();
      auto black = [](const QImage& image) {
        for (int y = 0; y < image.height(); y += 2)
          for (int x = 0; x < image.width(); x += 2)
            if ((image.pixel(x, y) & 0xFFFFFF) > 0x0A0A0A)
              return false;
        return true;
      };
      for (double fade : {1.0, 0.0}) {
        System->Service.As<TService>()->StepEffect->Duration = fade;
        std::vector<double> changed, allBlack;
        for (int i = 0; i < 10; ++i) {
          const QImage before = screen->grabWindow(output.winId()).toImage();
          QElapsedTimer timer;
          timer.start();
          form.FormKeyUp(Qt::Key_B);
          double first = -1, dark = -1;
          while (timer.elapsed() < 3000 && dark < 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const QImage now = screen->grabWindow(output.winId()).toImage();
            if (first < 0 && now != before)
              first = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (black(now))
              dark = static_cast<double>(timer.nsecsElapsed()) / 1e6;
          }
          changed.push_back(first);
          allBlack.push_back(dark);
          form.FormKeyUp(Qt::Key_B);
          wait(static_cast<int>(fade * 1000) + 700);
        }
        std::sort(changed.begin(), changed.end());
        std::sort(allBlack.begin(), allBlack.end());
        std::printf("B with a %.1f s fade: first changed pixel median %.1f ms (max %.1f), all black median %.1f ms "
                    "(max %.1f) over %zu strokes\n",
                    fade, changed[changed.size() / 2], changed.back(), allBlack[allBlack.size() / 2],
                    allBlack.back(), allBlack.size());
      }
      form.close();
    } else if (mode == "memory") {
      auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
      };
      while (!System || System->Renderer->TargetsDrawn == 0)
        wait(10);
      wait(3000);
      PrintMemory("3 s after the first frame:");
      wait(12000);
      PrintMemory("15 s after the first frame:");
      output.show();
      wait(3000);
      PrintMemory("output window shown:");
      {
        // Until now the views were only cleared. A driver may set up most
        // of its drawing at the first primitive of any kind (the software
        // one compiles its first shaders then): one plain quad shows that
        // cost apart from what the songs cost. It is drawn with the context
        // every window shares, whose state is kept.
        if (TGLShareGroup::EnsureCurrent()) {
          glPushAttrib(GL_ALL_ATTRIB_BITS);
          glDisable(GL_TEXTURE_2D);
          glDisable(GL_DEPTH_TEST);
          glColor4f(0.2f, 0.4f, 0.6f, 1.0f);
          glBegin(GL_QUADS);
          glVertex2f(-0.5f, -0.5f);
          glVertex2f(0.5f, -0.5f);
          glVertex2f(0.5f, 0.5f);
          glVertex2f(-0.5f, 0.5f);
          glEnd();
          glFinish();
          glPopAttrib();
        }
      }
      wait(1000);
      PrintMemory("after the driver's first quad:");
      const bool early = getenv("SOAK_STOP_EARLY") != nullptr; // for comparing heap profiles
      // Each song is shown live from its title to its end, a step every
      // 150 ms (the transitions run), as an operator would run a service.
      auto showSongs = [&](int first, int count) {
        for (int i = first; i < first + count && i < form.SongList->count(); ++i) {
          form.SongList->setCurrentRow(i);
          form.SelectSongs();
          form.ToView(form.LiveviewList);
          wait(150);
          while (System->LiveView->Move(+1, VerseStep))
            wait(150);
        }
        wait(3000);
      };
      if (!early) {
        // The first song also shows what the first transitions cost once
        // (the driver compiles its shaders for them).
        showSongs(0, 1);
        PrintMemory("after 1 song live:");
        showSongs(1, 19);
        PrintMemory("after 20 songs live:");
      }
      if (getenv("SOAK_EXIT_NOW")) { // what is alive now shows as never freed in a heap profile
        std::fflush(stdout);
        _exit(0);
      }
      if (!early) {
        showSongs(20, 20);
        PrintMemory("after 40 songs live:");
        showSongs(0, 20);
        PrintMemory("the first 20 again:");
      }
      form.close();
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
