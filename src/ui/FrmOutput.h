// The output window: the live view once more, for the projector. It has no
// controls; its keys go to the main window's key handler. It stays above the
// other windows, has no task-bar button, and closing it only hides it.
#pragma once

#include "ui/GLArea.h"

namespace halvyn {

class TOutputForm : public TGLAreaWindow {
  Q_OBJECT
public:
  TOutputForm();
  // Render target number of the output window.
  static constexpr int Target = 0;
  // F11: frameless and maximised, or framed at its normal size again.
  void ToggleFullScreen();

protected:
  void closeEvent(QCloseEvent* event) override;
};

// The hidden application form: created first, never shown.
class TInvisibleForm : public QObject {
  Q_OBJECT
public:
  TInvisibleForm() { setObjectName("InvisibleForm"); }
};

} // namespace halvyn
