// Shared helpers of the window tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace halvyn {
// Each test runs in the test's temporary folder without the library of the
// test before; Leave goes back to the folder the test started in.
class TTestFolder {
public:
  bool Enter(const QString& path) {
    Previous = QDir::currentPath();
    if (!QDir::setCurrent(path))
      return false;
    QFile::remove("DB.db");
    return true;
  }
  void Leave() { QDir::setCurrent(Previous); }

private:
  QString Previous;
};

// Whether a shared library whose file name contains name is mapped into this
// process.
inline bool LibraryMapped(const QString& name) {
  QFile maps("/proc/self/maps");
  if (!maps.open(QIODevice::ReadOnly))
    return false;
  for (const QByteArray& line : maps.readAll().split('\n'))
    if (line.contains(name.toUtf8()) && line.contains(".so"))
      return true;
  return false;
}

// The row of the list entry with exactly that text, or -1.
inline int RowOf(QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == text)
      return i;
  return -1;
}

// Closes a main window; when it asks whether to save the changed service,
// the answer is "Nein" (tests that are about that question answer it
// themselves with TBoxAnswer).
inline void CloseDiscardingChanges(QWidget& window) {
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    for (QAbstractButton* button : box->buttons())
      if (button->text().remove('&') == "Nein") {
        button->click();
        return;
      }
  });
  window.close();
}

// Answers the next modal message box by pressing the button with that text
// (or Escape for an empty text), and remembers the box's caption and text.
struct TBoxAnswer {
  QString Caption, Text;
  QStringList Texts; // every box answered, in order
  void Press(const QString& button) {
    QTimer::singleShot(0, [this, button]() {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      Caption = box->windowTitle();
      Text = box->text();
      Texts << box->text();
      if (button.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == button) {
          b->click();
          return;
        }
      // The box goes, so the test ends with the failure instead of waiting on it.
      box->reject();
      QFAIL(qPrintable("no button " + button));
    });
  }
};

} // namespace halvyn
