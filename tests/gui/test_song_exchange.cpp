// The song exchange of the main window: the starter offer above an empty
// song list and its button, and files and folders dropped onto the song list
// (imported with a summary; a song already there is skipped unless the
// operator says to import it again).
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "GuiSupport.h"
#include "app/USystem.h"
#include "exchange/UStarterSongs.h"
#include "platform/Dialogs.h"
#include "ui/FrmMain.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {
// Records what would have been shown and answers questions as told.
class TRecordedBoxes : public TMessageHandler {
public:
  // Each import summary arrives here, so the tests compare Shown against the exact summary text
  // the main window would have shown.
  void ShowMessage(const std::string& text) override { Shown << QString::fromStdString(text); }
  // The title is ignored and only the question text is kept in Asked; returning Answer lets each
  // test decide whether skipped songs are imported again.
  bool Confirm(const std::string&, const std::string& text) override {
    Asked << QString::fromStdString(text);
    return Answer;
  }
  // Both lists keep growing for the life of the test object, which runs every test function, so
  // init clears them along with Answer.
  QStringList Shown, Asked;
  bool Answer = false;
};

// The QFile closes when it leaves scope at the end of this helper, so the bytes are on disk before
// any drop reads them.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Drags the local paths over the list and drops them, as a file manager does.
void DropFiles(QListWidget* list, const QStringList& paths) {
  // The mime data lives on the stack, which works because sendEvent delivers both events
  // synchronously before this function returns.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths)
    urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  // Both events aim at the middle of the viewport, where the list accepts dropped files.
  const QPoint at = list->viewport()->rect().center();
  // The drag-enter must be sent and accepted first, as in a real drag; the drop that follows is
  // checked separately.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
  QVERIFY(drop.isAccepted());
}
} // namespace

class SongExchangeTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
  TRecordedBoxes Boxes;
  // SetMessageHandler hands back the handler it replaced, which cleanup puts back so later code
  // does not keep talking to Boxes.
  TMessageHandler* PreviousHandler = nullptr;

private slots:
  // Each test starts in the empty temporary folder, so its library file begins without songs.
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    Boxes.Shown.clear();
    Boxes.Asked.clear();
    Boxes.Answer = false;
    PreviousHandler = SetMessageHandler(&Boxes);
  }
  void cleanup() {
    SetMessageHandler(PreviousHandler);
    Folder.Leave();
  }

  void anEmptyLibraryOffersTheStarterSongsUntilItHasSongs() {
    // The expected song count comes from the starter folder itself; with 25 XML files the summary
    // must read "25 Lieder importiert, 0 übersprungen (schon vorhanden)".
    const int starters = QDir(QString::fromStdString(StarterSongFolder())).entryList({"*.xml"}, QDir::Files).size();
    QVERIFY(starters >= 20);
    TMainForm form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.pnStarterSongs->isVisible());
    auto* take = form.pnStarterSongs->findChild<QPushButton*>("bStarterSongs");
    QVERIFY(take);
    QCOMPARE(take->accessibleName(), QString("Beispiellieder importieren"));
    QTest::mouseClick(take, Qt::LeftButton);

    // QTRY_COMPARE keeps processing events while it polls, so an import that finishes after the
    // click is still awaited.
    QTRY_COMPARE(form.SongList->count(), starters);
    QCOMPARE(Boxes.Shown, QStringList{QString("%1 Lieder importiert, 0 übersprungen (schon vorhanden)").arg(starters)});
    QVERIFY(!form.pnStarterSongs->isVisible());
    halvyn::CloseDiscardingChanges(form);
  }

  void theProgressDialogCancelsBetweenFiles() {
    TMainForm form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Once two files are done, the operator presses "Abbrechen".
    QTimer press;
    press.setInterval(0);
    connect(&press, &QTimer::timeout, [&] {
      auto* progress = form.findChild<QProgressDialog*>("dlgSongImport");
      // Until the dialog exists and reports two finished files, the handler returns and waits for
      // the next pass.
      if (!progress || progress->value() < 2)
        return;
      // Stopping first makes sure the cancel button is clicked only once.
      press.stop();
      auto* cancel = progress->findChild<QPushButton*>();
      QVERIFY(cancel);
      QCOMPARE(cancel->text(), QString("Abbrechen"));
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    press.start();
    // The call returns only when the import has ended, so the checks below see its final state.
    form.SongImportStarter();
    const int starters = QDir(QString::fromStdString(StarterSongFolder())).entryList({"*.xml"}, QDir::Files).size();
    // Exactly two songs means the cancel was honoured between files and no file after the second
    // was read.
    QCOMPARE(form.SongList->count(), 2);
    // After "\r\n" the summary adds how far the import got; with 25 starter files it reads
    // "Abgebrochen nach 2 von 25 Dateien."
    QCOMPARE(Boxes.Shown, QStringList{QString("2 Lieder importiert, 0 übersprungen (schon vorhanden)\r\n"
                                              "Abgebrochen nach 2 von %1 Dateien.").arg(starters)});
    halvyn::CloseDiscardingChanges(form);
  }

  void droppedFilesAndFoldersAreImportedAndDuplicatesOnlyWhenWanted() {
    // The drop holds one top-level text file and a folder containing a ChordPro file and a
    // truncated XML file, so folders are searched and a broken file is reported without stopping
    // the others.
    QTemporaryDir files;
    Write(files.filePath("eins.txt"), "Erstes Lied\n\nText eins\n");
    QDir(files.path()).mkdir("mappe");
    Write(files.filePath("mappe/zwei.cho"), "{title: Zweites Lied}\nText zwei\n");
    Write(files.filePath("mappe/kaputt.xml"), "<song><title>kaputt");
    TMainForm form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    DropFiles(form.SongList, {files.filePath("eins.txt"), files.filePath("mappe")});
    QTRY_COMPARE(form.SongList->count(), 2);
    // The whole drop yields one summary; the unreadable file is named together with the parser's
    // message.
    QCOMPARE(Boxes.Shown.size(), 1);
    QCOMPARE(Boxes.Shown[0], QString("2 Lieder importiert, 0 übersprungen (schon vorhanden), 1 Datei nicht lesbar:\r\n"
                                     "kaputt.xml: XML-Fehler in Zeile 1: die Datei endet mitten im Dokument "
                                     "(unvollständig)"));

    // The same file again: skipped, and the operator is asked.
    Boxes.Answer = false;
    // With Answer false the skipped song is only reported. The summary and the question arrive
    // together as one Confirm text, and the list stays at two songs.
    DropFiles(form.SongList, {files.filePath("eins.txt")});
    QTRY_COMPARE(Boxes.Asked.size(), 1);
    QVERIFY(Boxes.Asked[0].startsWith("0 Lieder importiert, 1 übersprungen (schon vorhanden)"));
    QVERIFY(Boxes.Asked[0].endsWith("Die übersprungenen Lieder trotzdem noch einmal importieren?"));
    QCOMPARE(form.SongList->count(), 2);

    // Yes: it becomes a second song of that name.
    Boxes.Answer = true;
    // With Answer true the same file is imported again, which makes a third entry and a summary in
    // the singular "1 Lied".
    DropFiles(form.SongList, {files.filePath("eins.txt")});
    QTRY_COMPARE(form.SongList->count(), 3);
    QCOMPARE(Boxes.Shown.last(), QString("1 Lied importiert, 0 übersprungen (schon vorhanden)"));
    halvyn::CloseDiscardingChanges(form);
  }
};

QTEST_MAIN(SongExchangeTest)
#include "test_song_exchange.moc"

