// The main window at start and close, and the Qt forms of the message box,
// the Yes/No question and the window frame switch.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/USystem.h"
#include "persistence/SQLite.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"

using namespace halvyn;

#include "GuiSupport.h"

// One temporary folder serves every test of the class; init makes it the current folder, because
// the main form opens DB.db relative to it, and cleanup goes back.
class MainFormTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  QString Previous;

private slots:
  void init() {
    Previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir.path()));
  }
  void cleanup() { QDir::setCurrent(Previous); }

  void opensOrCreatesTheLibraryInTheCurrentFolder() {
    // Removing any DB.db left by an earlier test makes the form create the library rather than
    // open an old one.
    QFile::remove("DB.db");
    {
      // The inner scope destroys the form after its close, so the last check sees System still
      // null after destruction as well.
      TMainForm form(nullptr);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QCOMPARE(form.windowTitle(), QString("New Service – Halvyn"));
      QVERIFY(System != nullptr);
      QVERIFY(QFile::exists("DB.db"));
      // A separate connection shows the tables are in the file itself, not only in the open form.
      TSQLiteDB check("DB.db");
      QVERIFY(check.TableExists("Items"));
      QVERIFY(check.TableExists("Bibles"));

      System->Log("Loading failed: 1 of class TSong");
      // Loading id 99 as a TCacheable fails and is logged like the direct Log call above; both
      // lines reach InfoBox in the order they were logged.
      System->Database->Load(new TCacheable, 99);
      QCOMPARE(form.InfoBox->count(), 2);
      QCOMPARE(form.InfoBox->item(0)->text(), QString("Loading failed: 1 of class TSong"));
      QCOMPARE(form.InfoBox->item(1)->text(), QString("Loading failed: 99 of class TCacheable"));
      QCOMPARE(form.InfoBox->accessibleName(), QString("InfoBox"));

      // Closing the form ends the global System, which exists only while the form is open.
      form.close();
      QVERIFY(System == nullptr);
    }
    QVERIFY(System == nullptr);
  }

  void confirmAnswersTrueOnlyForYes() {
    // The answer presses the named button on the next box; Confirm is true only for Ja, and both
    // Nein and an empty choice give false.
    TQtMessageHandler handler;
    TBoxAnswer answer;
    answer.Press("Ja");
    QVERIFY(handler.Confirm("Bestätigung", "Wirklich löschen?"));
    QCOMPARE(answer.Caption, QString("Bestätigung"));
    QCOMPARE(answer.Text, QString("Wirklich löschen?"));
    answer.Press("Nein");
    QVERIFY(!handler.Confirm("Bestätigung", "x"));
    answer.Press("");
    QVERIFY(!handler.Confirm("Bestätigung", "x"));
  }

  void showMessageWaitsForOk() {
    TQtMessageHandler handler;
    TBoxAnswer answer;
    answer.Press("OK");
    // ShowMessage returns only once the box is answered; the answer records the text it was shown.
    handler.ShowMessage("SQL error or missing database: SELEC x");
    QCOMPARE(answer.Text, QString("SQL error or missing database: SELEC x"));
  }

  void windowFrameComesAndGoesWithoutMoving() {
    QWidget window;
    window.setGeometry(100, 120, 320, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    // Changing window flags in Qt hides a widget, so the checks below show that SetWindowFrame
    // makes it visible again at its old size; a second call with false keeps it frameless.
    SetWindowFrame(&window, false);
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.size(), size);
    SetWindowFrame(&window, false);
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    SetWindowFrame(&window, true);
    QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.size(), size);
  }
};

QTEST_MAIN(MainFormTest)
#include "test_mainform.moc"
