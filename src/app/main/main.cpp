// The program entry: the application, the message handler over Qt's dialogs,
// the windows in their order (the hidden application form, the song editor,
// the output window, the main window, shown; then the design editor and the
// media picker), and the message loop.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSurfaceFormat>

#include <cfenv>
#include <cstdio>
#include <functional>

#include "app/UCommandLine.h"
#include "app/USystem.h"
#include "platform/GLContext.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/Termination.h"
#include "platform/qt/Translations.h"
#include "render/UText.h"
#include "ui/FrmEditSong.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmRemote.h"
#include "ui/FrmSelectMedia.h"
#include "ui/KeyFilter.h"
#include "ui/ServiceCommands.h"
#include "ui/WindowSettings.h"

int main(int argc, char* argv[]) {
  // Floating-point operations never trap: a division by zero gives an
  // infinity, which the drawing code's clamps absorb.
  std::fenv_t environment;
  std::feholdexcept(&environment);

  // Help and version answer on the terminal, also without a display.
  const halvyn::TCommandLine commandLine = halvyn::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (commandLine.Help || commandLine.Version) {
    std::fputs((commandLine.Help ? halvyn::HelpText() : halvyn::VersionText()).c_str(), stdout);
    return 0;
  }
  if (!commandLine.Error.empty()) {
    std::fprintf(stderr, "%s\n\n%s", commandLine.Error.c_str(), halvyn::HelpText().c_str());
    return 2;
  }

  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Halvyn");
  QApplication::setApplicationVersion(QString::fromStdString(halvyn::VersionText()).trimmed().section(' ', 1));
  QGuiApplication::setDesktopFileName("de.halvyn.Halvyn");
  QApplication::setWindowIcon(QIcon::fromTheme("de.halvyn.Halvyn"));
  QApplication::setQuitOnLastWindowClosed(false);
  halvyn::InstallGermanTranslations(&application);
  halvyn::OpenWindowSettings();

  // A service file named on the command line (the desktop opens one so) is
  // found from the folder the program was started in.
  const QString serviceFile = commandLine.ServiceFile.empty()
                                  ? QString()
                                  : QFileInfo(QString::fromStdString(commandLine.ServiceFile)).absoluteFilePath();
  // The library folder becomes the working directory: DB.db and Media/ are
  // found relative to it everywhere.
  const halvyn::TLibraryChoice library = halvyn::ChooseLibraryFolder(
      commandLine.LibraryFolder, QDir::currentPath().toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
  if (library.Folder.empty() || !QDir::setCurrent(QString::fromStdString(library.Folder))) {
    const std::string message = library.Error.empty() ? "Der Bibliotheksordner kann nicht geöffnet werden." : library.Error;
    std::fprintf(stderr, "%s\n", message.c_str());
    QMessageBox::critical(nullptr, "Halvyn", QString::fromStdString(message));
    return 1;
  }

  halvyn::TQtMessageHandler messages;
  halvyn::SetMessageHandler(&messages);

  // Logout, shutdown or Ctrl+C end the program as closing its window does;
  // one that comes while the windows are being made is handled after that.
  std::function<void()> ending;
  bool endAsked = false;
  halvyn::TTerminationWatch termination([&](int) {
    if (ending)
      ending();
    else
      endAsked = true;
  });

  int result;
  {
    halvyn::TInvisibleForm invisible;
    halvyn::TSongForm songForm;
    halvyn::TOutputForm output;
    halvyn::TMainForm mainForm(&output);
    if (halvyn::System)
      halvyn::System->Log("Bibliothek: " + QDir::toNativeSeparators(QDir::currentPath()).toStdString() +
                          (library.Created ? " (neu angelegt)" : ""));
    mainForm.OpenSongEditor = [&songForm](halvyn::TSong* song) {
      if (song)
        songForm.OpenSong(song);
      else
        songForm.OpenNewSong();
    };
    songForm.OnSongSaved = [&mainForm] { mainForm.RefreshAfterSongChange(); };
    // The song editor's keys are its text (letters mark blocks there); the
    // page keys still step the live view.
    mainForm.KeyFilter->AddWindow(&songForm, true);
    if (mainForm.GeometryRestored)
      mainForm.show();
    else
      mainForm.showMaximized();
    halvyn::TThemeForm themeForm;
    halvyn::TSelectMediaForm mediaForm;
    themeForm.MediaPicker = &mediaForm;
    mainForm.OpenThemeEditor = [&themeForm](halvyn::TTheme* design) {
      if (design)
        themeForm.OpenTheme(design);
      else
        themeForm.OpenNewTheme();
    };
    themeForm.OnThemeSaved = [&mainForm] { mainForm.RefreshLibraryList(mainForm.ThemeList, "#"); };
    themeForm.OnMediaSaved = [&mainForm] { mainForm.RefreshLibraryList(mainForm.MediaList, "#"); };
    mainForm.KeyFilter->AddWindow(&themeForm);
    mainForm.WatchDesignEditor(&themeForm);
    mainForm.KeyFilter->AddWindow(&mediaForm);
    halvyn::TRemoteForm remoteForm(&mainForm, &mainForm);
    mainForm.OpenRemoteSettings = [&remoteForm] { remoteForm.show(); };
    remoteForm.StartFromArguments(QApplication::arguments());
    mainForm.RestoreOutputPlace();
    ending = [&mainForm] { mainForm.EndWithoutAsking(); };
    if (endAsked)
      QTimer::singleShot(0, &mainForm, ending);
    if (!serviceFile.isEmpty())
      QTimer::singleShot(0, &mainForm, [&mainForm, serviceFile] {
        if (mainForm.Services)
          mainForm.Services->Open(serviceFile);
      });
    result = QApplication::exec();
    ending = nullptr;
  }
  halvyn::DoneTextKit();
  halvyn::TGLShareGroup::Shutdown();
  halvyn::CloseWindowSettings();
  halvyn::SetMessageHandler(nullptr);
  return result;
}
