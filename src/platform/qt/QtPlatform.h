// Qt Widgets forms of the platform's dialog and window interfaces: message
// boxes and questions over QMessageBox, and taking a window's frame away.
#pragma once

#include "platform/Dialogs.h"

class QWidget;
class QWindow;

namespace halvyn {

// Shows messages in a modal QMessageBox (one OK button) and asks questions
// with Yes and No; any other way of closing a question answers No.
class TQtMessageHandler final : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
};

// Gives a top-level window its title bar and sizing border back (framed) or
// takes them away, without moving, resizing or activating it.
void SetWindowFrame(QWidget* window, bool framed);
void SetWindowFrame(QWindow* window, bool framed);

} // namespace halvyn
