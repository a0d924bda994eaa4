// The main window. At this stage it opens the library (DB.db in the current
// directory) through the system object and shows the log in its info box.
#pragma once

#include <QMainWindow>

class QListWidget;

namespace halvyn {

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  QListWidget* InfoBox() const { return FInfoBox; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void DestroySystem();
  QListWidget* FInfoBox = nullptr;
};

} // namespace halvyn
