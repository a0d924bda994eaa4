// The main window's service document commands: new, open, save, save as,
// the recent files of the open button's drop-down, the window title with the
// service's name and the unsaved mark, the question before unsaved changes
// are dropped, and the recovery file written as the service and the live
// position change (restored at the next start after a crash).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "app/UServiceSession.h"

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace halvyn {

class TServiceCommands : public QObject {
  Q_OBJECT
public:
  // window: whose title shows the service (and the parent of this object).
  explicit TServiceCommands(QWidget* window);
  ~TServiceCommands() override;

  TServiceSession Session;
  // Called after the current service was replaced (new, open, restore):
  // the window refills its service list and step lists.
  std::function<void()> OnServiceReplaced;

  // After the system's start: restores the service and the live step from
  // the recovery file a crash left, or takes the start-up service as saved.
  void Started();
  // Writes the recovery file when the service or the live position changed,
  // and shows the name and the unsaved mark. Called on every change and on
  // the frame timer, so nothing is missed.
  void Tick();
  // A clean exit: the recovery file goes.
  void CleanExit();
  // An end without asking (the operating system ends the program): unsaved
  // changes stay in the recovery file, written now, which brings the service
  // back at the next start (not the live position); without any, a clean
  // exit.
  void EndWithoutAsking();

  bool New();
  // An empty path asks with the file dialog.
  bool Open(const QString& path = QString());
  bool Save();
  bool SaveAs(const QString& path = QString());
  // With unsaved changes: asks whether to save them. False: the operator
  // cancelled (or saving failed) and the action must not go on.
  bool AskToSave();

  // Gives the open button its drop-down of recent files and Ctrl+O, the save
  // button its drop-down with "save as" and Ctrl+S.
  void DecorateButtons(QAction* open, QAction* save, QWidget* openButton, QWidget* saveButton);
  // The label above the service list that shows the service's name.
  QLabel* NameLabel() const { return FNameLabel; }

  QStringList RecentFiles() const;
  // Fills a drop-down with the recent files (each opens its file).
  void FillRecentMenu(QMenu* menu);

private:
  void UpdateTitle();
  void AddRecent(const QString& path);
  void ReportWarnings(const std::string& text);

  QWidget* FWindow;
  QLabel* FNameLabel;
  std::unique_ptr<TRecoveryWriter> FRecovery;
  QString FShownTitle;
};

} // namespace halvyn
