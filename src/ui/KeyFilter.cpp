#include "ui/KeyFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include "platform/Dialogs.h"

namespace halvyn {
namespace {
// Text is typed into the widget: a key there is a character, not a command.
bool TypesText(const QWidget* w) {
  if (!w || !w->isEnabled())
    return false;
  if (auto* edit = qobject_cast<const QLineEdit*>(w))
    return !edit->isReadOnly();
  if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
    return !edit->isReadOnly();
  if (auto* edit = qobject_cast<const QTextEdit*>(w))
    return !edit->isReadOnly();
  if (qobject_cast<const QAbstractSpinBox*>(w))
    return true;
  if (auto* box = qobject_cast<const QComboBox*>(w))
    return box->isEditable();
  return false;
}

QWindow* RootOf(QWindow* window) {
  while (window && window->parent())
    window = window->parent();
  return window;
}
} // namespace

TKeyFilter::TKeyFilter(std::function<bool(const TKeyStroke&)> sink, QObject* parent)
    : QObject(parent), Sink(std::move(sink)) {
  qApp->installEventFilter(this);
}

TKeyFilter::~TKeyFilter() {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
}

void TKeyFilter::AddWindow(QWidget* window, bool textWindow) { FWindows.emplace_back(window, textWindow); }

void TKeyFilter::AddWindow(QWindow* window) { FDrawingWindows.emplace_back(window); }

bool TKeyFilter::Registered(QObject* watched, bool& textWindow) const {
  textWindow = false;
  if (watched->isWidgetType()) {
    const QWidget* top = static_cast<QWidget*>(watched)->window();
    for (const auto& [window, text] : FWindows)
      if (window && window == top) {
        textWindow = text;
        return true;
      }
    return false;
  }
  auto* window = qobject_cast<QWindow*>(watched);
  // A widget's native window hands the key on to the widget with the focus,
  // where it is seen next.
  if (!window || window->inherits("QWidgetWindow"))
    return false;
  for (const auto& drawing : FDrawingWindows)
    if (drawing && drawing == window)
      return true;
  // A drawing area embedded in a registered window.
  QWindow* root = RootOf(window);
  for (const auto& [widget, text] : FWindows)
    if (widget && root && widget->windowHandle() == root) {
      textWindow = text;
      return true;
    }
  return false;
}

bool TKeyFilter::Route(QObject* watched, QKeyEvent* key) {
  // The same press travelling up through the parents of a control that
  // ignored it is the stroke seen already.
  if (key == FLastEvent && key->timestamp() == FLastTime && key->key() == FLastKey && FLastReceiver &&
      watched->isWidgetType() && FLastReceiver->isWidgetType() && watched != FLastReceiver &&
      static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(FLastReceiver.data())))
    return false;
  bool textWindow = false;
  if (!Registered(watched, textWindow))
    return false;
  FLastEvent = key;
  FLastTime = key->timestamp();
  FLastKey = key->key();
  FLastReceiver = watched;

  TKeyStroke stroke;
  stroke.Key = key->key();
  stroke.Modifiers = static_cast<int32_t>(key->modifiers() & ~Qt::KeypadModifier);
  stroke.AutoRepeat = key->isAutoRepeat();
  QWidget* focus = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
  stroke.Typing = textWindow || TypesText(focus);
  stroke.Taken = QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
                 qobject_cast<QComboBox*>(focus);
  const bool mine = Sink && Sink(stroke);
  // Where text is typed, the control gets its key as well (Page Down pages
  // an editor and steps the live view).
  return mine && !stroke.Typing;
}

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    // A press's journey has ended.
    FLastEvent = nullptr;
    return false;
  }
  if (event->type() != QEvent::KeyPress)
    return false;
  try {
    return Route(watched, static_cast<QKeyEvent*>(event));
  } catch (const std::exception& e) {
    // No exception crosses the event loop: it is shown, and the key is spent.
    ShowMessage(e.what());
    return true;
  }
}

} // namespace halvyn
