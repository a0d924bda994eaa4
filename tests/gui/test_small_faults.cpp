// Smaller faults an operator met: the font size's number, a font style made
// while the design editor stood open, the way back from the gradient panel,
// keypad Enter in the step lists, and deleting songs with the separator entry
// of a search selected.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiSupport.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/USong.h"
#include "platform/Dialogs.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmSelectMedia.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {
class TRecorded : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { Messages << QString::fromStdString(text); }
  bool Confirm(const std::string&, const std::string& text) override {
    Questions << QString::fromStdString(text);
    return Answer;
  }
  QStringList Messages, Questions;
  bool Answer = false;
};

void StoreSong(TDatabase& db, const std::string& name, const std::string& aka) {
  auto* song = new TSong;
  song->Name = name;
  song->Aka = aka;
  song->SetOrder(0, "1");
  song->SetVerses(2, 0, {"eins", "zwei"});
  db.Save(song);
}

} // namespace

class SmallFaultsTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
  TRecorded Answers;

private slots:
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    Answers = TRecorded();
    SetMessageHandler(&Answers);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    Folder.Leave();
  }

  void theFontSizeShowsItsNumber() {
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.FontList->setCurrentRow(RowOf(form.FontList, "Standard normal"));
    form.FontSelect();
    auto* number = form.findChild<QLabel*>("lbFontSize");
    QVERIFY(number);
    QCOMPARE(number->text(), QString("60"));
    form.tbFontSize->setFocus();
    QTest::keyClick(form.tbFontSize, Qt::Key_Right);
    QCOMPARE(number->text(), QString::number(form.tbFontSize->value()));
    QCOMPARE(number->text(), QString("61"));
    halvyn::CloseDiscardingChanges(form);
  }

  // A font style whose stored shadow numbers are out of all range shows
  // them at the sliders' ends, not wrapped round to the other end.
  void aFontWithAbsurdShadowNumbersShowsThemAtTheEnds() {
    {
      TCachingDatabase db("DB.db");
      auto* font = new TFont;
      font->Name = "Schatten";
      font->SetShadowBlur(1e300);
      font->SetShadowOffset(1e300);
      db.Save(font);
    }
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.FontList->setCurrentRow(RowOf(form.FontList, "Schatten"));
    form.FontSelect();
    QCOMPARE(form.tbFontShadowBlur->value(), form.tbFontShadowBlur->maximum());
    QCOMPARE(form.edFontShadowOffset->value(), form.edFontShadowOffset->maximum());
    halvyn::CloseDiscardingChanges(form);
  }

  void keypadEnterShowsTheSelectedStepLive() {
    {
      TCachingDatabase db("DB.db");
      StoreSong(db, "Lied", "");
    }
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SongList->setCurrentRow(RowOf(form.SongList, "Lied"));
    form.SelectSongs();
    form.ToView(form.LiveviewList);
    QCOMPARE(form.LiveviewList->count(), 2);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|0|0|-1|0"));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.LiveviewList->setCurrentRow(1);
    form.LiveviewList->setFocus();
    QTRY_VERIFY(form.LiveviewList->hasFocus());
    // Return shows the selected step live; keypad Enter does the same.
    QTest::keyClick(form.LiveviewList, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|1"));
    halvyn::CloseDiscardingChanges(form);
  }

  void deletingSongsNeverCountsTheSeparator() {
    {
      TCachingDatabase db("DB.db");
      StoreSong(db, "Lobe den Herren", "");
      StoreSong(db, "Anderes Lied", "lobe ihn");
    }
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClicks(form.edSongSearch, "lobe");
    QTRY_COMPARE(form.SongList->count(), 3); // name match, separator, tag match
    const int separator = 1;
    QVERIFY(form.SongList->Ref(separator) == nullptr);

    // Only the separator: nothing to ask, nothing deleted.
    form.SongList->clearSelection();
    form.SongList->item(separator)->setSelected(true);
    form.DeleteSongs();
    QCOMPARE(Answers.Questions, QStringList());

    // The separator and one song: one song counted.
    form.SongList->item(0)->setSelected(true);
    form.DeleteSongs();
    QCOMPARE(Answers.Questions,
             QStringList{"Wollen Sie die 1 ausgewählten Lieder\r\nwirklich von der Datenbank löschen?"});
    halvyn::CloseDiscardingChanges(form);
  }

  void designEditorFontListAndTheWayBackFromTheGradient() {
    System = new TSystem("DB.db");
    System->Start();
    {
      TSelectMediaForm picker;
      TThemeForm editor;
      editor.MediaPicker = &picker;
      editor.OpenNewTheme();
      QVERIFY(QTest::qWaitForWindowExposed(&editor));
      const int before = editor.Fontlist->count();

      // A font style made elsewhere while the editor stands open.
      auto* font = new TFont;
      font->Name = "Neue Schrift";
      QVERIFY(System->Database->Save(font));
      editor.OpenNewTheme();
      QCOMPARE(editor.Fontlist->count(), before + 1);
      QVERIFY(RowOf(editor.Fontlist, "Neue Schrift") >= 0);

      // The gradient panel leads back to the three background commands.
      QTest::mouseClick(editor.findChild<QPushButton*>("bCreateGradient"), Qt::LeftButton);
      QVERIFY(editor.gbGradient->isVisible());
      auto* back = editor.findChild<QPushButton*>("bGradientCancel");
      QVERIFY(back && back->isVisible());
      Answers.Answer = true;
      QTest::mouseClick(back, Qt::LeftButton);
      QVERIFY(!editor.gbGradient->isVisible());
      QVERIFY(!editor.PendingGradient);
      QVERIFY(editor.findChild<QPushButton*>("bImportBg")->isVisible());
      QVERIFY(editor.edBackground->isReadOnly());
      QCOMPARE(Answers.Questions, QStringList{"Soll die Erstellung des Gradienten abgebrochen werden?"});
      editor.close();
    }
    delete System;
    System = nullptr;
  }
};

QTEST_MAIN(SmallFaultsTest)
#include "test_small_faults.moc"

