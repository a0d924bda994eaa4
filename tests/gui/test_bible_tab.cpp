// The Bible tab of the main window, driven with real mouse and key events:
// import a Bible, find a reference in edBibleSearch, send the verses to the
// service and live, fall back to the word search, remove the Bible after the
// question.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/USystem.h"
#include "app/UViewControl.h"
#include "content/UBiblePassage.h"
#include "content/UBibleStore.h"
#include "platform/Dialogs.h"
#include "ui/BibleTab.h"
#include "ui/FrmMain.h"
#include "ui/LibraryList.h"

using namespace halvyn;

#include "GuiSupport.h"

// Records the questions and answers them as told.
class TAnswers : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { Messages << QString::fromStdString(text); }
  bool Confirm(const std::string& caption, const std::string& text) override {
    Questions << QString::fromStdString(caption + ": " + text);
    return Answer;
  }
  QStringList Messages, Questions;
  bool Answer = false;
};

class BibleTabTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  QString Previous;

  static void Click(QWidget* window, const char* name) {
    auto* button = window->findChild<QWidget*>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
  }

private slots:
  void initTestCase() {
    // The remembered choice goes to a test location, never the operator's settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("HalvynBibleTabTest");
    Previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir.path()));
  }
  void cleanupTestCase() { QDir::setCurrent(Previous); }

  void importFindShowAndRemove() {
    QFile file("bible.xml");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"(<XMLBIBLE biblename="Test 1912"><BIBLEBOOK bnumber="43"><CHAPTER cnumber="3">
      <VERS vnumber="16">Also hat Gott die Welt geliebt.</VERS>
      <VERS vnumber="17">Denn Gott hat seinen Sohn nicht gesandt.</VERS>
      <VERS vnumber="18">Wer an ihn glaubt, der wird nicht gerichtet.</VERS>
      </CHAPTER></BIBLEBOOK></XMLBIBLE>)");
    file.close();

    TMainForm form(nullptr);
    form.resize(1400, 900);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.BibleTab->ImportSource("bible.xml"));
    QCOMPARE(form.BibleTab->CurrentBible(), std::string("Test 1912"));

    // A reference lists its verses.
    form.edBibleSearch->setFocus();
    QTest::keyClicks(form.edBibleSearch, "Joh 3,16-17");
    QCOMPARE(form.BibleList->count(), 2);
    QVERIFY(form.BibleList->item(0)->text().startsWith("Johannes 3,16"));
    QVERIFY(form.BibleList->item(1)->text().contains("Denn Gott"));

    // Nothing selected: the whole reference goes to the service.
    Click(&form, "BibleToService");
    QCOMPARE(form.ServiceList->count(), 1);
    QCOMPARE(form.ServiceList->item(0)->text(), QString("Johannes 3,16–17 (Test 1912)"));

    // One selected verse goes live.
    const QRect row = form.BibleList->visualItemRect(form.BibleList->item(1));
    QTest::mouseClick(form.BibleList->viewport(), Qt::LeftButton, {}, row.center());
    Click(&form, "BibleToLiveview");
    TItemControl* live = System->LiveView->Current();
    QVERIFY(live);
    auto* passage = dynamic_cast<TBiblePassage*>(live->GetItem());
    QVERIFY(passage);
    QCOMPARE(passage->Verses.size(), size_t(1));
    QCOMPARE(passage->Verses[0].Verse, 17);
    QCOMPARE(form.LiveviewList->count(), 1); // one slide; title and end steps are not listed

    // Not a reference: the chosen Bible's words, any order and letter case.
    form.edBibleSearch->clear();
    QTest::keyClicks(form.edBibleSearch, "GOTT welt");
    QCOMPARE(form.BibleList->count(), 1);
    QVERIFY(form.BibleList->item(0)->text().contains("Also hat Gott"));
    // A reference the book cannot have says so in the list.
    form.edBibleSearch->clear();
    QTest::keyClicks(form.edBibleSearch, "Joh 99,1");
    QCOMPARE(form.BibleList->count(), 1);
    QVERIFY(form.BibleList->item(0)->text().contains("kein Kapitel 99"));

    // Removing asks first.
    TAnswers answers;
    TMessageHandler* before = SetMessageHandler(&answers);
    Click(&form, "BibleDelete");
    QCOMPARE(answers.Questions.size(), qsizetype(1));
    QVERIFY(answers.Questions[0].contains("Bestätigung: Wollen Sie die Bibel „Test 1912“"));
    QCOMPARE(BibleNames(*System->Database).size(), size_t(1));
    answers.Answer = true;
    Click(&form, "BibleDelete");
    SetMessageHandler(before);
    QVERIFY(BibleNames(*System->Database).empty());
    QCOMPARE(form.BibleTab->CurrentBible(), std::string());
    CloseDiscardingChanges(form);
  }
};

QTEST_MAIN(BibleTabTest)
#include "test_bible_tab.moc"
