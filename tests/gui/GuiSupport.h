// Shared helpers of the window tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace halvyn {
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
      QFAIL(qPrintable("no button " + button));
    });
  }
};

} // namespace halvyn
