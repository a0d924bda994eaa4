/*
 * Implements the message handler with modal QMessageBox dialogs parented to the active window, and
 * SetWindowFrame for widgets and native windows. SetWindowFrame toggles Qt::FramelessWindowHint
 * and then puts back the geometry taken before the change.
 */
#include "platform/qt/QtPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

namespace halvyn {

void TQtMessageHandler::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::Information, QApplication::applicationName(), QString::fromStdString(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName("MessageBox");
  box.exec();
}

bool TQtMessageHandler::Confirm(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setObjectName("ConfirmBox");
  // Our own German captions, whether or not Qt's translations are installed.
  box.button(QMessageBox::Yes)->setText("Ja");
  box.button(QMessageBox::No)->setText("Nein");
  // No is both the default and the escape button, so Enter on an untouched box, Escape or closing
  // the box all answer false.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void SetWindowFrame(QWidget* window, bool framed) {
  if (!window)
    return;
  const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
  // Already in the wanted state (frameless equals !framed): return before the flags change
  // re-creates the native window.
  if (frameless == !framed)
    return;
  // Visibility, geometry and the no-activate attribute are read before the flag change, because
  // re-creating the window hides it.
  const bool visible = window->isVisible();
  const QRect geometry = window->geometry();
  const bool noActivate = window->testAttribute(Qt::WA_ShowWithoutActivating);
  // Changing the flags re-creates the native window, which hides it.
  window->setWindowFlag(Qt::FramelessWindowHint, !framed);
  window->setGeometry(geometry);
  if (visible) {
    // The window is shown again with WA_ShowWithoutActivating set, so it does not take focus; the
    // attribute's old value is put back afterwards.
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
  }
}

} // namespace halvyn

namespace halvyn {

void SetWindowFrame(QWindow* window, bool framed) {
  if (!window || window->flags().testFlag(Qt::FramelessWindowHint) == !framed)
    return;
  // This form restores only the geometry; it does not call show again.
  const QRect geometry = window->geometry();
  window->setFlag(Qt::FramelessWindowHint, !framed);
  window->setGeometry(geometry);
}

} // namespace halvyn
