// What the operator arranged on screen, kept between runs with Qt's settings
// (QSettings at the platform's standard place; never in the library file):
// window geometry, the main window's column splitters and which tab panel
// sits in which column, and the editors' sizes.
//
// Nothing is read or written until settings are opened: the program opens
// the standard file at start, window tests open a file of their own, and any
// other use of the windows leaves the operator's settings alone.
#pragma once

#include <QString>

class QMainWindow;
class QSettings;
class QWidget;

namespace halvyn {

// Opens the settings: the standard file of the program for an empty path,
// else that file. The settings stay open until CloseWindowSettings.
void OpenWindowSettings(const QString& fileName = QString());
void CloseWindowSettings();
// The open settings, or nullptr.
QSettings* WindowSettings();

// A window's geometry (position, size, maximised or full screen) under its
// object name. Restore answers whether a stored geometry was applied; a
// stored geometry is applied only when the window's frame still meets a
// screen.
void SaveWindowGeometry(const QWidget* window);
bool RestoreWindowGeometry(QWidget* window);

// Restores the window's stored geometry now and stores it again whenever
// the window is hidden or closed. Answers whether a geometry was restored.
bool RememberWindowGeometry(QWidget* window);

// The main window: its geometry, the sizes of its splitters and, for each
// column (TDockColumn "Col1".."Col6"), its panels by object name in tab
// order and the current one. Panels the stored layout does not name stay
// where they are; names that no longer exist are skipped. Restore answers
// whether the window's geometry was restored.
void SaveMainWindowLayout(const QMainWindow* window);
bool RestoreMainWindowLayout(QMainWindow* window);

} // namespace halvyn
