// The program entry: the application, the message handler over Qt's dialogs,
// the main window, and the message loop.
#include <QApplication>

#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Halvyn");

  halvyn::TQtMessageHandler messages;
  halvyn::SetMessageHandler(&messages);

  int result;
  {
    halvyn::TMainForm mainForm;
    mainForm.show();
    result = QApplication::exec();
  }
  halvyn::SetMessageHandler(nullptr);
  return result;
}
