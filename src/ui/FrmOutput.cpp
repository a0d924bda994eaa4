/*
 * Sets up the output window as a topmost tool window. It switches between framed normal size and
 * frameless maximised, and a close request only hides it.
 */
#include "ui/FrmOutput.h"

#include <QCloseEvent>

#include "platform/qt/QtPlatform.h"

namespace halvyn {

TOutputForm::TOutputForm() {
  setObjectName("OutputForm");
  setTitle("Halvyn Output");
  // A tool window has no task-bar button of its own.
  setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setGeometry(432, 313, 320, 240);
}

void TOutputForm::ToggleFullScreen() {
  // The current maximised state picks the direction, so a window maximised some other way also
  // gets its frame back here.
  if (windowStates() & Qt::WindowMaximized) {
    SetWindowFrame(this, true);
    showNormal();
  } else {
    SetWindowFrame(this, false);
    showMaximized();
  }
}

// Ignoring the event keeps the window from closing; hiding it leaves it ready to be shown again.
void TOutputForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

} // namespace halvyn
