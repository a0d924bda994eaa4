// The operator's main window: start and second start, sending a song live and
// stepping it with keys from anywhere, the step list, the service list with
// drag and drop, the deletion questions, the font panel's question, and the
// output window's keys.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiSupport.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {
// Songs stored in DB.db of the current folder before the window opens.
void StoreSongs(const QStringList& names) {
  // Order "1r" with two slides in group 2 and one in group 1 yields the three live steps the tests
  // expect: 0|1|0|2|0, 0|1|0|2|1 and 0|2|0|1|0.
  TCachingDatabase db("DB.db");
  for (const QString& name : names) {
    auto* song = new TSong;
    song->Name = name.toStdString();
    song->SetOrder(0, "1r");
    song->SetVerses(2, 0, {"erste Zeile\r\nzweite Zeile", "zweites Bild"});
    song->SetVerses(1, 0, {"Refrain"});
    db.Save(song);
  }
}

} // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  // Folder enters and leaves the temporary folder around each test; Messages is installed as the
  // handler so that the form's questions come up as boxes that a TBoxAnswer can press.
  TTestFolder Folder;
  TQtMessageHandler Messages;

private slots:
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    Folder.Leave();
  }

  // The first start creates the design Standarddesign, three fonts and a service; the second start
  // in the same folder must find that design by its GUID and list it once, not add another.
  void startCreatesTheLibraryAndASecondStartFindsItsDesign() {
    int64_t first = 0;
    {
      TOutputForm output;
      TMainForm form(&output);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      auto* design = System->Design.As<TTheme>();
      QVERIFY(design);
      QCOMPARE(QString::fromStdString(design->Name), QString("Standarddesign"));
      first = design->GUID;
      QVERIFY(RowOf(form.ThemeList, "Standarddesign") >= 0);
      QCOMPARE(form.FontList->count(), 3);
      QVERIFY(System->Service.As<TService>() != nullptr);
      form.close();
      // Closing the form resets System, so the second form below starts a new System on the same
      // library.
      QVERIFY(System == nullptr);
    }
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QCOMPARE(System->Design.As<TTheme>()->GUID, first);
    QCOMPARE(form.ThemeList->count(), 1);
    form.close();
  }

  void aSongLiveStepsWithPageDownEvenFromTheSearchBox() {
    StoreSongs({"Großer Gott", "Lobe den Herren"});
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SongList->setCurrentRow(RowOf(form.SongList, "Großer Gott"));
    form.SelectSongs();
    form.ToView(form.LiveviewList);
    TItemControl* live = System->LiveView->Current();
    QVERIFY(live);
    // Just sent live, the song stands before its first step, with -1 in the fourth field; the step
    // list then holds the three steps from StoreSongs.
    QCOMPARE(QString::fromStdString(live->StateText()), QString("0|0|0|-1|0"));
    QStringList steps;
    for (int i = 0; i < form.LiveviewList->count(); ++i)
      steps << form.LiveviewList->item(i)->text();
    QCOMPARE(steps, QStringList({"0|1|0|2|0", "0|1|0|2|1", "0|2|0|1|0"}));

    form.edSongSearch->setFocus();
    // Page Down and Page Up step the live view wherever the focus is, from the search box and from
    // the song list alike, while the preview stays empty.
    QTest::keyClick(form.edSongSearch, Qt::Key_PageDown);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|0"));
    QTest::keyClick(form.SongList, Qt::Key_PageDown);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|1"));
    QTest::keyClick(form.edSongSearch, Qt::Key_PageUp);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|0"));
    QVERIFY2(System->Preview->Current() == nullptr, "Page keys step the live view only");

    // Typing a search narrows the list, emptying it shows all songs again.
    QTest::keyClicks(form.edSongSearch, "lob");
    // The search ignores case: lob matches only Lobe den Herren.
    QCOMPARE(form.SongList->count(), 1);
    form.edSongSearch->clear();
    QCOMPARE(form.SongList->count(), 2);
    form.close();
  }

  void dragASongToTheServiceAndRemoveItWithTheQuestion() {
    StoreSongs({"A", "B"});
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    form.SongList->setCurrentRow(0);
    // A drag runs in three calls: OnDragStart on the source, OnAccept on the target checking that
    // source, and OnDrop adding the song.
    form.SongList->OnDragStart();
    QVERIFY(form.ServiceList->OnAccept(form.SongList));
    form.ServiceList->OnDrop();
    QCOMPARE(form.ServiceList->count(), 1);
    QCOMPARE(form.ServiceList->item(0)->text(), QString("A"));

    // A live step entry dragged to the service rests on that slide.
    form.SelectSongs();
    form.ToView(form.LiveviewList);
    // Row 1 is the second live step, so the new service entry keeps the state 0|1|0|2|1 rather
    // than the song's start.
    form.LiveviewList->setCurrentRow(1);
    form.LiveviewList->OnDragStart();
    form.ServiceList->OnDrop();
    auto* service = System->Service.As<TService>();
    QCOMPARE(service->Count(), 2);
    QCOMPARE(QString::fromStdString(service->Control(1)->StateText()), QString("0|1|0|2|1"));

    form.ServiceList->setCurrentRow(0);
    TBoxAnswer answer;
    answer.Press("Ja");
    // The question names the count of selected entries, here 1; Ja removes that entry, leaving the
    // dragged step.
    form.DeleteServiceItems();
    QCOMPARE(answer.Caption, QString("Bestätigung"));
    QCOMPARE(answer.Text, QString("Wollen Sie die 1 ausgewählten Gottesdienst-\r\nElemente wirklich vom Ablauf entfernen?"));
    QCOMPARE(service->Count(), 1);
    // The service has changes: closing asks whether to save them.
    answer.Press("Nein");
    // The service changed, so close asks whether to save; Nein lets it close without saving.
    form.close();
    QVERIFY(answer.Text.contains("Sollen die Änderungen gespeichert werden?"));
  }

  void deletingTwoSongsAsksWithTheirCount() {
    StoreSongs({"A", "B", "C"});
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    // Rows 0 and 2 are A and C; Nein keeps all three, Ja leaves only B.
    form.SongList->item(0)->setSelected(true);
    form.SongList->item(2)->setSelected(true);
    TBoxAnswer answer;
    answer.Press("Nein");
    form.DeleteSongs();
    QCOMPARE(answer.Text, QString("Wollen Sie die 2 ausgewählten Lieder\r\nwirklich von der Datenbank löschen?"));
    QCOMPARE(form.SongList->count(), 3);
    answer.Press("Ja");
    form.DeleteSongs();
    QCOMPARE(form.SongList->count(), 1);
    QCOMPARE(form.SongList->item(0)->text(), QString("B"));
    form.close();
  }

  void switchingFontsAfterAChangeAsks() {
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    // Standard normal has size 60 and Standard klein 20; moving the slider to 90 marks the font
    // changed, so the next selection asks first.
    const int normal = RowOf(form.FontList, "Standard normal");
    const int small = RowOf(form.FontList, "Standard klein");
    form.FontList->setCurrentRow(normal);
    form.FontSelect();
    QCOMPARE(form.tbFontSize->value(), 60);
    QVERIFY(form.pnEditFont->isEnabled());
    form.tbFontSize->setValue(90);
    QVERIFY(form.FontChanged);
    form.FontList->setCurrentRow(small);
    TBoxAnswer answer;
    answer.Press("Nein");
    // Nein drops the change: klein is shown, and going back to normal shows 60 again.
    form.FontSelect();
    QCOMPARE(answer.Text, QString("Die aktuelle Schriftart wurde geändert.\r\nSollen die Änderungen übenommen werden?"));
    QCOMPARE(form.tbFontSize->value(), 20); // the other font is shown
    form.FontList->setCurrentRow(RowOf(form.FontList, "Standard normal"));
    form.FontSelect();
    QCOMPARE(form.tbFontSize->value(), 60); // the change was dropped

    // A new font followed by OK stores the defaults.
    form.FontNew();
    // OK on a new font with its defaults stores it under the name New Font.
    form.bFontEditFinished->click();
    QVERIFY(RowOf(form.FontList, "New Font") >= 0);
    form.close();
  }

  void inPlaceEditSplitsASlideAndEscapeApplies() {
    StoreSongs({"A"});
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SongList->setCurrentRow(0);
    form.SelectSongs();
    form.ToView(form.LiveviewList);
    QCOMPARE(form.LiveviewList->count(), 3);
    form.LiveviewList->setCurrentRow(1);
    form.InstantEditStart(form.LiveviewList);
    QVERIFY(form.InstantEdit->isVisible());
    QCOMPARE(form.InstantEdit->toPlainText(), QString("zweites Bild"));
    // An empty line splits the slide in two: zweites and drittes Bild replace zweites Bild, and
    // Escape applies the edit instead of discarding it.
    form.InstantEdit->setPlainText("zweites\n\ndrittes Bild");
    QTest::keyClick(form.InstantEdit, Qt::Key_Escape);
    QVERIFY(!form.InstantEdit->isVisible());
    QCOMPARE(form.LiveviewList->count(), 4); // the slide became two
    auto* song = dynamic_cast<TSong*>(System->LiveView->Current()->GetItem());
    QVERIFY(song);
    QCOMPARE(song->GetVerses(2, 0),
             (TAoS{"erste Zeile\r\nzweite Zeile", "zweites", "drittes Bild"}));
    // Stored at once: a fresh look at the library finds the new text.
    TDatabase check("DB.db");
    // A second connection reads the row directly; the new text is in the Tags column of the song's
    // Items row, so the edit was saved while the form is still open.
    TStatement s = check.Prepare("SELECT Tags FROM Items WHERE Name='A';");
    QVERIFY(check.Step(s));
    QVERIFY(check.ColumnText(s, 0).find("drittes Bild") != std::string::npos);
    check.Finalize(s);
    form.close();
  }

  void outputWindowKeys() {
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(!output.isVisible());
    // F10 shows the output window and Escape hides it; F11 makes it frameless and maximised, and a
    // second F11 gives the frame back.
    form.FormKeyUp(Qt::Key_F10);
    QVERIFY(output.isVisible());
    form.FormKeyUp(Qt::Key_Escape);
    QVERIFY(!output.isVisible());
    form.FormKeyUp(Qt::Key_F10);
    form.FormKeyUp(Qt::Key_F11);
    QVERIFY(output.flags().testFlag(Qt::FramelessWindowHint));
    // QTRY polls, since the maximised state may be reported later than the key press.
    QTRY_VERIFY(output.windowStates() & Qt::WindowMaximized);
    form.FormKeyUp(Qt::Key_F11);
    QVERIFY(!output.flags().testFlag(Qt::FramelessWindowHint));
    form.close();
  }
};

QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
