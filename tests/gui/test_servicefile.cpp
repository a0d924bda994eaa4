// The service buttons of the main window: enabled, save as and Ctrl+S, the
// title with the service's name and the unsaved mark, new and open with the
// question about unsaved changes, the recent files, the question on close,
// the restore after a crash from the recovery file, and the end the operating
// system asks for with unsaved changes.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "GuiSupport.h"
#include "app/UServiceSession.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/LibraryList.h"
#include "ui/ServiceCommands.h"

using namespace halvyn;

namespace {
void StoreSongs(const QStringList& names) {
  TCachingDatabase db("DB.db");
  for (const QString& name : names) {
    auto* song = new TSong;
    song->Name = name.toStdString();
    song->SetOrder(0, "1 1");
    song->SetVerses(2, 0, {"erstes Bild", "zweites Bild"});
    db.Save(song);
  }
}

// Adds the song list's row to the service as the operator's drag does.
void AddToService(TMainForm& form, int row) {
  form.SongList->setCurrentRow(row);
  form.SongList->OnDragStart();
  form.ServiceList->OnDrop();
}

// A service of "Lobe den Herren" and "Großer Gott", the second sent live.
void ServiceWithTheSecondLive(TMainForm& form) {
  AddToService(form, 1);
  AddToService(form, 0);
  form.ServiceList->setCurrentRow(1);
  form.SelectServiceItems();
  form.ToView(form.LiveviewList);
}

QStringList Names(QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i)
    names << list->item(i)->text();
  return names;
}
} // namespace

class ServiceFileTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
  TQtMessageHandler Messages;

private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    QFile::remove("DB.recovery.json");
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    Folder.Leave();
  }

  void saveAsCtrlSNewAndOpenKeepTheTitleTrue() {
    StoreSongs({"Großer Gott", "Lobe den Herren"});
    const QString path = Dir.filePath("Sonntag.gdablauf");
    QFile::remove(path);
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (const char* name : {"ServiceNew", "ServiceOpen", "ServiceSave"}) {
      auto* button = form.findChild<QToolButton*>(name);
      QVERIFY2(button && button->isEnabled(), name);
    }
    auto* label = form.findChild<QLabel*>("lbServiceName");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("New Service"));
    QCOMPARE(form.windowTitle(), QString("New Service – Halvyn"));

    AddToService(form, 0);
    AddToService(form, 1);
    QTRY_COMPARE(form.windowTitle(), QString("*New Service – Halvyn"));

    QVERIFY(form.Services->SaveAs(path));
    QVERIFY(QFile::exists(path));
    QCOMPARE(form.windowTitle(), QString("Sonntag – Halvyn"));
    QCOMPARE(label->text(), QString("Sonntag"));

    // A change, then Ctrl+S stores it under the same file.
    form.ServiceList->setCurrentRow(1);
    form.MoveServiceItem(-1);
    QTRY_COMPARE(form.windowTitle(), QString("*Sonntag – Halvyn"));
    const QDateTime before = QFileInfo(path).lastModified();
    QTest::qWait(20);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(form.windowTitle(), QString("Sonntag – Halvyn"));
    QVERIFY(QFileInfo(path).lastModified() > before);

    // New with unsaved changes asks; "Abbrechen" keeps everything.
    AddToService(form, 0);
    TBoxAnswer answer;
    answer.Press("Abbrechen");
    QVERIFY(!form.Services->New());
    QVERIFY(answer.Text.contains("Sollen die Änderungen gespeichert werden?"));
    QCOMPARE(form.ServiceList->count(), 3);
    answer.Press("Nein");
    QVERIFY(form.Services->New());
    QCOMPARE(form.ServiceList->count(), 0);
    QCOMPARE(form.windowTitle(), QString("New Service – Halvyn"));

    // Open brings back the saved order; the file is first in the recent list.
    QVERIFY(form.Services->Open(path));
    QCOMPARE(Names(form.ServiceList), (QStringList{"Lobe den Herren", "Großer Gott"}));
    QCOMPARE(form.windowTitle(), QString("Sonntag – Halvyn"));
    QCOMPARE(form.Services->RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
    auto* open = form.findChild<QToolButton*>("ServiceOpen");
    QVERIFY(open->menu());
    form.Services->FillRecentMenu(open->menu());
    QVERIFY(open->menu()->actions().value(0)->text().contains("Sonntag"));
    QVERIFY(open->menu()->actions().value(0)->isEnabled());
    // A recent file that is gone is shown greyed, not offered to open.
    const QString moved = Dir.filePath("verschoben.gdablauf");
    QVERIFY(QFile::rename(path, moved));
    form.Services->FillRecentMenu(open->menu());
    QVERIFY(open->menu()->actions().value(0)->text().endsWith("nicht gefunden"));
    QVERIFY(!open->menu()->actions().value(0)->isEnabled());
    QVERIFY(QFile::rename(moved, path));

    // A damaged file: a message, the service stays.
    const QString bad = Dir.filePath("kaputt.gdablauf");
    QFile::remove(bad);
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kein Ablauf");
    file.close();
    answer.Press("OK");
    QVERIFY(!form.Services->Open(bad));
    QVERIFY(answer.Text.contains("keine Gottesdienstablauf-Datei"));
    QCOMPARE(form.ServiceList->count(), 2);

    // Closing with changes asks; "Abbrechen" keeps the window, "Nein" closes it.
    AddToService(form, 1);
    answer.Press("Abbrechen");
    QVERIFY(!form.close());
    QVERIFY(System != nullptr);
    QVERIFY(QFile::exists("DB.recovery.json"));
    answer.Press("Nein");
    QVERIFY(form.close());
    QVERIFY(System == nullptr);
    QVERIFY2(!QFile::exists("DB.recovery.json"), "a clean exit leaves no recovery file");
  }

  void aCrashComesBackWithTheServiceAndTheLiveStep() {
    StoreSongs({"Großer Gott", "Lobe den Herren"});
    QByteArray recovery;
    {
      TOutputForm output;
      TMainForm form(&output);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      ServiceWithTheSecondLive(form);
      QTest::keyClick(form.SongList, Qt::Key_PageDown);
      QTest::keyClick(form.SongList, Qt::Key_PageDown);
      QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|1"));
      // What a kill leaves behind: the file as it stands now.
      auto read = [] {
        QFile file("DB.recovery.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      };
      QTRY_VERIFY(read().contains("0|1|0|2|1"));
      recovery = read();
    }
    QFile file("DB.recovery.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recovery);
    file.close();

    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Names(form.ServiceList), (QStringList{"Lobe den Herren", "Großer Gott"}));
    QVERIFY(System->LiveView->Current());
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->GetItem()->Name), QString("Großer Gott"));
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|1"));
    QVERIFY(form.LiveviewList->count() > 0);
    QVERIFY(form.InfoBox->count() > 0);
    QVERIFY(form.InfoBox->item(form.InfoBox->count() - 1)->text().contains("wiederhergestellt"));
    QCOMPARE(form.windowTitle(), QString("*New Service – Halvyn"));
    TBoxAnswer answer;
    answer.Press("Nein");
    QVERIFY(form.close());
  }

  // Logout or shutdown while the save question is open: the question is
  // cancelled, nobody is asked again, and the changes come back at the next
  // start, without the live position of the run that ended.
  void anEndWithoutAskingKeepsUnsavedChangesForTheNextStart() {
    StoreSongs({"Großer Gott", "Lobe den Herren"});
    {
      TOutputForm output;
      TMainForm form(&output);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      ServiceWithTheSecondLive(form);
      QTRY_COMPARE(form.windowTitle(), QString("*New Service – Halvyn"));
      QVERIFY(System->LiveView->Current());
      bool asked = false, newDone = true;
      QTimer::singleShot(0, [&] { newDone = form.Services->New(); });
      QTimer::singleShot(200, [&] {
        asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        form.EndWithoutAsking();
      });
      QTRY_VERIFY(System == nullptr);
      QVERIFY2(asked, "the save question was open when the end came");
      QVERIFY(!newDone);
      QVERIFY(QApplication::activeModalWidget() == nullptr);
      QVERIFY(QFile::exists("DB.recovery.json"));
    }
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Names(form.ServiceList), (QStringList{"Lobe den Herren", "Großer Gott"}));
    QCOMPARE(form.windowTitle(), QString("*New Service – Halvyn"));
    // A deliberate end is no crash: the projector starts empty.
    QVERIFY(System->LiveView->Current() == nullptr);
    QVERIFY(form.InfoBox->item(form.InfoBox->count() - 1)->text().contains("vom letzten Beenden wiederhergestellt"));
    TBoxAnswer answer;
    answer.Press("Nein");
    QVERIFY(form.close());
  }
};

QTEST_MAIN(ServiceFileTest)
#include "test_servicefile.moc"
