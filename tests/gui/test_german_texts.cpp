// Every text the operator sees is German, Qt's own dialogs included: the
// translations the program installs at start turn the file and colour
// dialogs German, and the main window's own captions are German. Captions
// written on two lines reach screen readers as one line with blanks.
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "GuiSupport.h"
#include "app/USystem.h"
#include "platform/qt/Translations.h"
#include "ui/Captions.h"
#include "ui/FrmEditSong.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmSelectMedia.h"
#include "ui/FrmOutput.h"

using namespace halvyn;

namespace {
// The captions of the buttons in a dialog's button box.
QStringList ButtonTexts(QWidget* dialog) {
  QStringList texts;
  // Mnemonic ampersands are stripped, so "&Abbrechen" and "Abbrechen" compare equal whichever
  // letter a translation marks as the shortcut.
  for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
    texts << button->text().remove('&');
  // Sorting makes the check independent of the order in which the button box lays out its buttons,
  // which differs between platforms and styles.
  texts.sort();
  return texts;
}
} // namespace

class GermanTextsTest : public QObject {
  Q_OBJECT

private slots:
  // Runs once before all test functions. Every dialog check below depends on these translations,
  // so a missing translation fails the run here with that message, not later as a string mismatch.
  void initTestCase() { QVERIFY2(InstallGermanTranslations(qApp), "Qt's German translations were not found"); }

  void qtDialogsSpeakGerman() {
    QColorDialog colour;
    // Forces Qt's own widget dialog, whose button texts come from the installed translations and
    // not from the platform.
    colour.setOption(QColorDialog::DontUseNativeDialog);
    QCOMPARE(ButtonTexts(&colour), (QStringList{"Abbrechen", "OK"}));

    QFileDialog file(nullptr, "Mediendatei öffnen");
    file.setOption(QFileDialog::DontUseNativeDialog);
    // In the default open mode the accept button is expected to read "Öffnen".
    file.setFileMode(QFileDialog::ExistingFile);
    QCOMPARE(ButtonTexts(&file), (QStringList{"Abbrechen", "Öffnen"}));
  }

  void twoLineCaptionsBecomeOneLine_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("line");
    QTest::newRow("line break") << "Gottesdienstablauf\r\nlive starten" << "Gottesdienstablauf live starten";
    QTest::newRow("LF only") << "Sprache des\nElements festlegen" << "Sprache des Elements festlegen";
    QTest::newRow("hyphenated word") << "Ausgabe-\r\ntransformation" << "Ausgabetransformation";
    // Unlike the row below, the text after the break starts in lower case, and the blank, hyphen
    // and break all vanish.
    QTest::newRow("hyphen after a blank") << "Lied zum Gottesdienst -\r\nablauf hinzufügen"
                                          << "Lied zum Gottesdienstablauf hinzufügen";
    // Here the continuation starts with a capital letter, and the dash stays between blanks.
    QTest::newRow("dash before a name") << "Lied -\r\nDesign" << "Lied - Design";
    QTest::newRow("one line") << "OK" << "OK";
  }

  void twoLineCaptionsBecomeOneLine() {
    QFETCH(QString, caption);
    QFETCH(QString, line);
    QCOMPARE(OneLineCaption(caption), line);
  }

  // No control of any window carries a line break in its accessible name.
  void noAccessibleNameHoldsALineBreak() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    {
      TOutputForm output;
      TMainForm form(&output);
      TSongForm songs;
      TSelectMediaForm picker;
      TThemeForm designs;
      QStringList broken;
      for (QWidget* window : std::initializer_list<QWidget*>{&form, &songs, &picker, &designs})
        for (QWidget* widget : window->findChildren<QWidget*>())
          if (widget->accessibleName().contains('\n') || widget->accessibleName().contains('\r'))
            broken << widget->objectName() + ": " + widget->accessibleName();
      // Comparing with an empty list makes a failure print every offending object name and
      // accessible name.
      QCOMPARE(broken, QStringList());
      auto* start = form.findChild<QToolButton*>("ServiceToLiveview");
      QVERIFY(start);
      // Besides having no break, a known control must carry the joined one-line form with its
      // blank.
      QCOMPARE(start->accessibleName(), QString("Gottesdienstablauf live starten"));
      // Answers a question about saving with "Nein", so closing never waits on a modal box.
      halvyn::CloseDiscardingChanges(form);
    }
    QDir::setCurrent(previous);
  }

  void theMainBarButtonIsGerman() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    {
      TOutputForm output;
      TMainForm form(&output);
      auto* button = form.findChild<QToolButton*>("Button3");
      QVERIFY(button);
      QCOMPARE(button->text(), QString("Ausgabe anzeigen"));
      QCOMPARE(button->accessibleName(), QString("Ausgabe anzeigen"));
      halvyn::CloseDiscardingChanges(form);
    }
    QDir::setCurrent(previous);
  }
};

QTEST_MAIN(GermanTextsTest)
#include "test_german_texts.moc"

