// The program entry: the application, the message handler over Qt's dialogs,
// the windows in their order (the hidden application form, the song editor,
// the output window, the main window, shown; then the design editor and the
// media picker), and the message loop.
#include <QApplication>
#include <QKeyEvent>
#include <QSurfaceFormat>

#include <cfenv>

#include "platform/GLContext.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/Translations.h"
#include "render/UText.h"
#include "ui/FrmEditSong.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmSelectMedia.h"
#include "ui/WindowSettings.h"

int main(int argc, char* argv[]) {
  // Floating-point operations never trap: a division by zero gives an
  // infinity, which the drawing code's clamps absorb.
  std::fenv_t environment;
  std::feholdexcept(&environment);
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Halvyn");
  QApplication::setQuitOnLastWindowClosed(false);
  halvyn::InstallGermanTranslations(&application);
  halvyn::OpenWindowSettings();

  halvyn::TQtMessageHandler messages;
  halvyn::SetMessageHandler(&messages);

  int result;
  {
    halvyn::TInvisibleForm invisible;
    halvyn::TSongForm songForm;
    halvyn::TOutputForm output;
    halvyn::TMainForm mainForm(&output);
    mainForm.OpenSongEditor = [&songForm](halvyn::TSong* song) {
      if (song)
        songForm.OpenSong(song);
      else
        songForm.OpenNewSong();
    };
    songForm.OnSongSaved = [&mainForm] { mainForm.RefreshAfterSongChange(); };
    songForm.OnMainWindowKey = [&mainForm](QKeyEvent* key) { mainForm.FormKeyUp(key->key()); };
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
    themeForm.OnMainWindowKey = [&mainForm](QKeyEvent* key) { mainForm.FormKeyUp(key->key()); };
    mediaForm.OnMainWindowKey = [&mainForm](QKeyEvent* key) { mainForm.FormKeyUp(key->key()); };
    result = QApplication::exec();
  }
  halvyn::DoneTextKit();
  halvyn::TGLShareGroup::Shutdown();
  halvyn::CloseWindowSettings();
  halvyn::SetMessageHandler(nullptr);
  return result;
}
