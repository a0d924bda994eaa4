#include "ui/WindowSettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

#include <memory>

#include "ui/DockColumn.h"

namespace halvyn {
namespace {

std::unique_ptr<QSettings> Settings;

QString Key(const QWidget* window, const char* what) { return window->objectName() + "/" + what; }

// Whether a rectangle in global coordinates meets some screen's area by at
// least a title bar's worth, so a window restored there can be reached.
bool OnSomeScreen(const QRect& frame) {
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(frame);
    if (common.width() >= 40 && common.height() >= 20)
      return true;
  }
  return false;
}

// Stores the geometry of the window it watches as the window goes away.
class TGeometryKeeper : public QObject {
public:
  explicit TGeometryKeeper(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) && watched == parent())
      SaveWindowGeometry(static_cast<QWidget*>(watched));
    return false;
  }
};

} // namespace

void OpenWindowSettings(const QString& fileName) {
  if (fileName.isEmpty())
    Settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Halvyn", "Halvyn");
  else
    Settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

void CloseWindowSettings() { Settings.reset(); }

QSettings* WindowSettings() { return Settings.get(); }

// Stored per window: "rect", its normal geometry (the client area in global
// coordinates, as setGeometry takes it), and "state": 0 normal, 1 maximised,
// 2 full screen. Qt's own saveGeometry is not used: without a window manager
// (a projector machine may run none) it records an empty normal geometry.
void SaveWindowGeometry(const QWidget* window) {
  if (!Settings || !window || window->objectName().isEmpty())
    return;
  const Qt::WindowStates states = window->windowState();
  const int state = states & Qt::WindowFullScreen ? 2 : states & Qt::WindowMaximized ? 1 : 0;
  // Maximised without a window manager there is no normal geometry: the
  // window's own then stands in, so it comes back where the operator saw it.
  QRect normal = state == 0 ? window->geometry() : window->normalGeometry();
  if (!normal.isValid() || normal.isEmpty())
    normal = window->geometry();
  if (normal.isValid() && !normal.isEmpty())
    Settings->setValue(Key(window, "rect"), normal);
  Settings->setValue(Key(window, "state"), state);
}

bool RestoreWindowGeometry(QWidget* window) {
  if (!Settings || !window || window->objectName().isEmpty())
    return false;
  const QRect rect = Settings->value(Key(window, "rect")).toRect();
  const int state = Settings->value(Key(window, "state"), -1).toInt();
  if (state < 0 && !rect.isValid())
    return false;
  // A screen that is gone (a projector unplugged) must not take the window with it.
  if (rect.isValid() && !rect.isEmpty() && OnSomeScreen(rect))
    window->setGeometry(rect);
  else if (state <= 0)
    return false;
  if (state == 1)
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
  else if (state == 2)
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
  return true;
}

bool RememberWindowGeometry(QWidget* window) {
  if (!window)
    return false;
  new TGeometryKeeper(window);
  return RestoreWindowGeometry(window);
}

void SaveMainWindowLayout(const QMainWindow* window) {
  if (!Settings || !window)
    return;
  SaveWindowGeometry(window);
  const QString prefix = window->objectName() + "/";
  for (const QSplitter* splitter : window->findChildren<QSplitter*>())
    if (!splitter->objectName().isEmpty())
      Settings->setValue(prefix + "splitter/" + splitter->objectName(), splitter->saveState());
  for (const TDockColumn* column : window->findChildren<TDockColumn*>()) {
    QStringList panels;
    for (int i = 0; i < column->count(); ++i)
      panels << column->widget(i)->objectName();
    Settings->setValue(prefix + "column/" + column->objectName(), panels);
    Settings->setValue(prefix + "current/" + column->objectName(),
                       column->currentWidget() ? column->currentWidget()->objectName() : QString());
  }
  Settings->sync();
}

bool RestoreMainWindowLayout(QMainWindow* window) {
  if (!Settings || !window)
    return false;
  const QString prefix = window->objectName() + "/";
  const QList<TDockColumn*> columns = window->findChildren<TDockColumn*>();
  // Every panel by name, wherever it sits now.
  QHash<QString, QWidget*> panels;
  for (TDockColumn* column : columns)
    for (int i = 0; i < column->count(); ++i)
      if (!column->widget(i)->objectName().isEmpty())
        panels.insert(column->widget(i)->objectName(), column->widget(i));
  for (TDockColumn* column : columns) {
    const QVariant stored = Settings->value(prefix + "column/" + column->objectName());
    if (!stored.isValid())
      continue;
    for (const QString& name : stored.toStringList())
      if (QWidget* panel = panels.take(name))
        TDockColumn::DockPanel(panel, column);
  }
  for (TDockColumn* column : columns) {
    const QString current = Settings->value(prefix + "current/" + column->objectName()).toString();
    for (int i = 0; i < column->count(); ++i)
      if (column->widget(i)->objectName() == current)
        column->setCurrentIndex(i);
  }
  for (QSplitter* splitter : window->findChildren<QSplitter*>()) {
    const QByteArray state = Settings->value(prefix + "splitter/" + splitter->objectName()).toByteArray();
    if (!splitter->objectName().isEmpty() && !state.isEmpty())
      splitter->restoreState(state);
  }
  return RestoreWindowGeometry(window);
}

} // namespace halvyn
