// The song editor window against a real library file: filling it from a song,
// text and assign modes, marking blocks with buttons and keys, the order
// buttons and Auto, both languages, OK through the item database, Cancel, a
// store that fails, key releases handed to the main window, the names of the
// controls, and how the verse entries are painted.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

#include "app/USystem.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "platform/Dialogs.h"
#include "ui/FrmEditSong.h"
#include "ui/KeyFilter.h"

using namespace halvyn;

namespace {

// Keeps the order of the slides, so comparisons catch both missing and reordered texts.
QStringList Strings(const TAoS& texts) {
  QStringList list;
  for (const std::string& text : texts)
    list << QString::fromStdString(text);
  return list;
}

// The expectations are written with "\n" for readability, while the verse entries and stored texts
// use "\r\n"; "[R]\na" becomes "[R]\r\na".
QStringList CrlfAll(const QStringList& texts) {
  QStringList list;
  for (const QString& text : texts)
    list << QString(text).replace("\n", "\r\n");
  return list;
}

// Confirm always answers no, so any question the editor asks is declined.
class TRecordedMessages : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { Messages << QString::fromStdString(text); }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  QStringList Messages;
};

// Both colours are compared pixel for pixel in the painting test: SelectedFill is the background
// of a selected entry and Strip the band at the right edge of entries that belong to a marked
// block.
const QColor SelectedFill(200, 215, 255);
const QColor Strip(254, 134, 128);

} // namespace

// init builds a fresh folder, System and editor for every test function, and cleanup tears them
// down again, so no test sees another's library or window state.
class SongFormTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> Dir;
  std::unique_ptr<TSongForm> Form;
  TRecordedMessages Messages;
  // Counts the calls to OnSongSaved; init sets it back to zero and installs the counting callback.
  int SavedCalls = 0;

  // Searches every descendant of the form by object name and yields nullptr when the name or the
  // type does not match.
  template <class W> W* Child(const char* name) const { return Form->findChild<W*>(name); }
  QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
  QListWidget* List() const { return Child<QListWidget>("lstVerses"); }
  QPlainTextEdit* Memo() const { return Child<QPlainTextEdit>("moVerses"); }
  // TSystem and the fresh TCachingDatabase objects in the tests open this same file, so reading it
  // back shows what was really written rather than what is cached.
  std::string DbFile() const { return Dir->filePath("DB.db").toStdString(); }

  // The text a field of page "Infos" or "Design" shows.
  QString Text(const char* name) const {
    // Chooses the reading by widget type. A missing name yields a marker text, so a comparison
    // fails and names the field instead of dereferencing null.
    QObject* child = Form->findChild<QObject*>(name);
    if (auto* edit = qobject_cast<QLineEdit*>(child))
      return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(child))
      return combo->currentText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(child))
      return memo->toPlainText();
    return "<no field " + QString(name) + ">";
  }

  // Tests that type or click need an active window, because keyboard focus and the editor's
  // entered-control tracking depend on it.
  bool ShowActive() {
    Form->show();
    Form->activateWindow();
    return QTest::qWaitForWindowActive(Form.get());
  }

  void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }

  // Every listed row must exist, since item(row) gives null for a row that is not there.
  void Select(std::initializer_list<int> rows) {
    List()->clearSelection();
    for (int row : rows)
      List()->item(row)->setSelected(true);
  }

  QStringList Entries() const { return Strings(Form->VerseListEntries()); }

  // The background is stored as an item of its own next to the design, so loading the design later
  // can find it.
  TTheme* SaveDesign(const std::string& name) {
    TTheme* design = TTheme::CreateDefaultDesign();
    design->Name = name;
    System->Database->Save(design);
    System->Database->Save(design->GetBackground());
    return design;
  }

  // A song with every field set, German intro, refrain (two slides) and
  // verse 1, English refrain and verse 1; stored, so the cache holds it.
  TSong* SaveSong(int languageMode, TTheme* design = nullptr) {
    auto* song = new TSong;
    song->Name = "Großer Gott";
    song->Aka = "Wir loben dich";
    song->Authors = "Ignaz Franz";
    song->Translator = "Clarence Walworth";
    song->Year = "1771";
    song->Publisher = "Traditionell Verlag";
    song->Administrator = "beim Urheber";
    song->Source = "Feiert Jesus 2";
    song->BibleRef = "Psalm 145";
    song->CCLI = "12345";
    song->Genre = "Choral";
    song->Comment = "Zeile 1\r\nZeile 2";
    song->LanguageMode = languageMode;
    song->SetOrder(0, "i1r");
    song->SetOrder(1, "1*1*r");
    song->SetVerses(0, 0, {"Intro DE"});
    song->SetVerses(1, 0, {"Refrain DE a\r\nzweite Zeile", "Refrain DE b"});
    song->SetVerses(2, 0, {"Strophe DE"});
    song->SetVerses(1, 1, {"Chorus EN"});
    song->SetVerses(2, 1, {"Verse EN"});
    song->SetDesign(design);
    song->Updated = 45000.75; // 15 March 2023, 18:00
    System->Database->Save(song);
    return song;
  }

private slots:
  // With the German locale, the stored change date shows as "15.03.23" in edLastChange.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

  // System must exist before the form and before SaveSong, because both use System->Database.
  void init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    System = new TSystem(DbFile());
    Messages.Messages.clear();
    SetMessageHandler(&Messages);
    Form = std::make_unique<TSongForm>();
    SavedCalls = 0;
    Form->OnSongSaved = [this]() { ++SavedCalls; };
  }

  // The form goes first, while System is still alive; the temporary folder goes last, after
  // everything that uses its library file.
  void cleanup() {
    Form.reset();
    delete System;
    System = nullptr;
    SetMessageHandler(nullptr);
    Dir.reset();
  }

  void openSongFillsEveryField() {
    TTheme* design = SaveDesign("Abenddesign");
    TSong* song = SaveSong(2, design);
    Form->OpenSong(song);

    QVERIFY(Form->isVisible());
    QCOMPARE(Form->windowTitle(), QString("Lied: \"Großer Gott\""));
    QCOMPARE(Form->EditedSongGUID, song->GUID);
    QCOMPARE(Form->EditedDesignGUID, design->GUID);
    // The comment is stored with "\r\n" but shown in the editor with "\n".
    const std::pair<const char*, QString> fields[] = {
        {"edTitle", "Großer Gott"},      {"edAka", "Wir loben dich"},
        {"edBibleRef", "Psalm 145"},     {"edCCLI", "12345"},
        {"cbAuthors", "Ignaz Franz"},    {"cbTranslator", "Clarence Walworth"},
        {"edYear", "1771"},              {"cbPublisher", "Traditionell Verlag"},
        {"cbGenre", "Choral"},           {"cbAdministrator", "beim Urheber"},
        {"cbSource", "Feiert Jesus 2"},  {"moComment", "Zeile 1\nZeile 2"},
        {"edLastChange", "15.03.23"},    {"edOrder", "i1r"},
        {"edMultiOrder", "1*1*r"},       {"edDesignName", "Abenddesign"},
    };
    for (const auto& [name, expected] : fields)
      QCOMPARE(Text(name), expected);
    // The language combo's index equals the stored LanguageMode: mode 2 selects entry 2,
    // "Deutsch-Englisch".
    QCOMPARE(Child<QComboBox>("cbLang")->currentIndex(), 2);

    // Assign mode in German, the English text aside with label names.
    QVERIFY(Form->AssignMode);
    // Mode 2 opens in German (language 0); the next test shows that mode 3 opens in English.
    QCOMPARE(Form->CurrentLanguage, 0);
    QVERIFY(!List()->isHidden());
    QVERIFY(Memo()->isHidden());
    QCOMPARE(Button("btSwitchMode")->text(), QString("Liedtext bearbeiten"));
    QCOMPARE(Button("btDeEn")->text(), QString(">> Deutsch <<"));
    // One entry per slide: the first slide of a block starts with its code in brackets, and a
    // further slide of the same block starts with an empty line, as "Refrain DE b" does.
    QCOMPARE(Entries(), CrlfAll({"[I]\nIntro DE", "[R]\nRefrain DE a\nzweite Zeile", "\nRefrain DE b",
                                 "[1]\nStrophe DE"}));
    // The language not being edited is shown as text with full label names and a blank line
    // between blocks.
    QCOMPARE(QString::fromStdString(Form->OtherLanguageText), CrlfAll({"[Refrain]\nChorus EN\n\n[Strophe 1]\nVerse EN"})[0]);

    // The design page shows the background's picture: the default gradient
    // runs from light beige at the top to a darker olive at the bottom.
    const QImage picture = Form->findChild<TPicturePreview*>("imDesignPreview")->Picture();
    // Row 1 near the top is compared with row height-2 near the bottom, avoiding the edge pixels.
    QVERIFY(!picture.isNull());
    QVERIFY(qGray(picture.pixel(picture.width() / 2, 1)) > qGray(picture.pixel(picture.width() / 2, picture.height() - 2)));

    // Text mode shows the label names.
    Click("btSwitchMode");
    // In text mode a blank line separates slides, and only the first slide of a block carries a
    // label.
    QCOMPARE(Memo()->toPlainText(),
             QString("[Intro]\nIntro DE\n\n[Refrain]\nRefrain DE a\nzweite Zeile\n\nRefrain DE b\n\n[Strophe 1]\nStrophe DE"));
  }

  void languageModeThreeOpensInEnglish() {
    Form->OpenSong(SaveSong(3));
    QCOMPARE(Form->CurrentLanguage, 1);
    QCOMPARE(Button("btDeEn")->text(), QString(">> Englisch <<"));
    QCOMPARE(Button("btDeEn")->accessibleName(), QString(">> Englisch <<"));
    QCOMPARE(Entries(), CrlfAll({"[R]\nChorus EN", "[1]\nVerse EN"}));

    Click("btDeEn");
    QCOMPARE(Form->CurrentLanguage, 0);
    QCOMPARE(Button("btDeEn")->text(), QString(">> Deutsch <<"));
    QCOMPARE(Entries(), CrlfAll({"[I]\nIntro DE", "[R]\nRefrain DE a\nzweite Zeile", "\nRefrain DE b",
                                 "[1]\nStrophe DE"}));
    QCOMPARE(QString::fromStdString(Form->OtherLanguageText), CrlfAll({"[Refrain]\nChorus EN\n\n[Strophe 1]\nVerse EN"})[0]);
  }

  // Each row gives the typed text, the entries after switching to assign mode and the text after
  // switching back.
  void modesConvertMarkers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("textBack");
    QTest::newRow("label names") << "[Refrain]\nla\n\n[Strophe 1]\nlu\n\n[???]\nli"
                                 << QStringList{"[R]\nla", "[1]\nlu", "[?]\nli"}
                                 << "[Refrain]\nla\n\n[Strophe 1]\nlu\n\n[???]\nli";
    // Markers are matched in any letter case, as short codes, and with blanks inside and before
    // the brackets; switching back writes them as full label names.
    QTest::newRow("any letter case, codes, blanks")
        << "[refrain]\nla\n\n[r]\nlu\n\n  [ strophe 2 ]\nli" << QStringList{"[R]\nla", "[R]\nlu", "[2]\nli"}
        << "[Refrain]\nla\n\n[Refrain]\nlu\n\n[Strophe 2]\nli";
    // Unmarked text gets "?" on its first block, and each later block becomes a continuation slide
    // of it.
    QTest::newRow("no marker at all") << "eins\nzwei\n\ndrei\n\nvier"
                                      << QStringList{"[?]\neins\nzwei", "\ndrei", "\nvier"}
                                      << "[???]\neins\nzwei\n\ndrei\n\nvier";
    // "Strophe 10" is not recognised, so the marker line stays part of the slide text and the
    // block is marked "?".
    QTest::newRow("unknown marker stays visible") << "[Strophe 10]\nla" << QStringList{"[?]\n[Strophe 10]\nla"}
                                                  << "[???]\n[Strophe 10]\nla";
  }

  void modesConvertMarkers() {
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);
    QFETCH(QString, textBack);
    Form->OpenNewSong();
    QVERIFY(!Form->AssignMode);
    Memo()->setPlainText(typed);

    Click("btSwitchMode");
    QVERIFY(Form->AssignMode);
    QVERIFY(!List()->isHidden() && Memo()->isHidden());
    QCOMPARE(Button("btSwitchMode")->text(), QString("Liedtext bearbeiten"));
    QCOMPARE(Entries(), CrlfAll(entries));

    Click("btSwitchMode");
    QVERIFY(!Form->AssignMode);
    QVERIFY(!Memo()->isHidden() && List()->isHidden());
    QCOMPARE(Button("btSwitchMode")->text(), QString("Strophen zuweisen"));
    QCOMPARE(Memo()->toPlainText(), textBack);
  }

  void listKeysMark_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("entries");
    const int none = Qt::NoModifier;
    // The text yields "[R]\na" and "[1]\nb" before the key is pressed on the selected row; Delete
    // turns the mark into "?".
    QTest::newRow("Delete") << 0 << int(Qt::Key_Delete) << none << QStringList{"[?]\na", "[1]\nb"};
    // A code stands on one entry only: pressing 1 on row 0 moves verse 1 there, and row 1 falls
    // back to "?". R on row 1 moves the refrain the same way.
    QTest::newRow("1 moves verse 1") << 0 << int(Qt::Key_1) << none << QStringList{"[1]\na", "[?]\nb"};
    QTest::newRow("2") << 0 << int(Qt::Key_2) << none << QStringList{"[2]\na", "[1]\nb"};
    QTest::newRow("9, no button for it") << 0 << int(Qt::Key_9) << none << QStringList{"[9]\na", "[1]\nb"};
    QTest::newRow("B") << 0 << int(Qt::Key_B) << none << QStringList{"[B]\na", "[1]\nb"};
    QTest::newRow("I") << 0 << int(Qt::Key_I) << none << QStringList{"[I]\na", "[1]\nb"};
    QTest::newRow("O") << 0 << int(Qt::Key_O) << none << QStringList{"[O]\na", "[1]\nb"};
    QTest::newRow("T") << 0 << int(Qt::Key_T) << none << QStringList{"[T]\na", "[1]\nb"};
    QTest::newRow("R moves the refrain") << 1 << int(Qt::Key_R) << none << QStringList{"[?]\na", "[R]\nb"};
    // Shift with a letter marks like the letter alone; Ctrl, the keypad modifier and a letter that
    // is no code leave the entries unchanged.
    QTest::newRow("Shift+B") << 0 << int(Qt::Key_B) << int(Qt::ShiftModifier) << QStringList{"[B]\na", "[1]\nb"};
    QTest::newRow("A does nothing") << 0 << int(Qt::Key_A) << none << QStringList{"[R]\na", "[1]\nb"};
    QTest::newRow("Ctrl+B does nothing") << 0 << int(Qt::Key_B) << int(Qt::ControlModifier)
                                         << QStringList{"[R]\na", "[1]\nb"};
    QTest::newRow("number pad 2 does nothing") << 0 << int(Qt::Key_2) << int(Qt::KeypadModifier)
                                               << QStringList{"[R]\na", "[1]\nb"};
  }

  void listKeysMark() {
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, entries);
    Form->OpenNewSong();
    Memo()->setPlainText("[Refrain]\na\n\n[Strophe 1]\nb");
    Click("btSwitchMode");
    Select({row});
    QTest::keyClick(List(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Entries(), CrlfAll(entries));
  }

  void buttonsActOnTheControlEnteredLast() {
    QVERIFY(ShowActive());
    Form->OpenNewSong();
    auto* order = Child<QLineEdit>("edOrder");
    auto* multiOrder = Child<QLineEdit>("edMultiOrder");

    // Nothing entered yet: the buttons do nothing.
    QVERIFY(Form->LastEnteredControl == nullptr);
    Click("btMarkRefrain");
    Click("btAddDaCapo");
    QCOMPARE(order->text(), QString());
    QCOMPARE(multiOrder->text(), QString());

    // The verse list: switching to assign mode enters it.
    Memo()->setPlainText("a\n\nb\n\nc\n\nd");
    Click("btSwitchMode");
    QCOMPARE(Form->LastEnteredControl, List());
    const QRect first = List()->visualItemRect(List()->item(0));
    const QRect second = List()->visualItemRect(List()->item(1));
    // A click followed by a shift-click selects rows 0 and 1; marking the refrain puts "[R]" on
    // row 0 only, while row 1 stays its continuation.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ShiftModifier, second.center());
    Click("btMarkRefrain");
    QCOMPARE(Entries(), CrlfAll({"[R]\na", "\nb", "\nc", "\nd"}));
    Select({2});
    Click("btMark1");
    QCOMPARE(Entries(), CrlfAll({"[R]\na", "\nb", "[1]\nc", "\nd"}));
    Select({3});
    // Marking row 3 as verse 1 moves the code away from row 2, which drops to "?" instead of
    // becoming a continuation.
    Click("btMark1");
    QCOMPARE(Entries(), CrlfAll({"[R]\na", "\nb", "[?]\nc", "[1]\nd"}));
    Select({0});
    Click("btUnmark");
    QCOMPARE(Entries(), CrlfAll({"[?]\na", "\nb", "[?]\nc", "[1]\nd"}));
    // The insert buttons act on order fields only.
    Click("btAddLangSwitch");
    Click("btAddDaCapo");
    QCOMPARE(order->text(), QString());
    QCOMPARE(Entries(), CrlfAll({"[?]\na", "\nb", "[?]\nc", "[1]\nd"}));

    // The order field: codes in lower case, at the end whatever the caret, "?" never.
    QTest::mouseClick(order, Qt::LeftButton);
    QCOMPARE(Form->LastEnteredControl, order);
    for (const char* button : {"btMarkRefrain", "btMark1", "btAddLangSwitch", "btAddDaCapo", "btUnmark"})
      Click(button);
    QCOMPARE(order->text(), QString("r1*|"));
    // The caret is moved to the start, yet the bridge code is still appended at the end;
    // afterwards the caret stands after it at 5 and the field has the focus again.
    order->setCursorPosition(0);
    Click("btMarkBridge");
    QCOMPARE(order->text(), QString("r1*|b"));
    QCOMPARE(order->cursorPosition(), 5);
    QVERIFY(order->hasFocus());

    // Intro and Refrain 2 append "i" and "t" to the bilingual field only, leaving the other field
    // and the list alone.
    QTest::mouseClick(multiOrder, Qt::LeftButton);
    Click("btMarkIntro");
    Click("btMarkRefrain2");
    QCOMPARE(multiOrder->text(), QString("it"));
    QCOMPARE(order->text(), QString("r1*|b"));
    QCOMPARE(Entries(), CrlfAll({"[?]\na", "\nb", "[?]\nc", "[1]\nd"}));
  }

  void autoFillsTheOrderFieldEnteredLast_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("multiOrder");
    // The blocks are typed as outro, verse 2, refrain, intro, verse 1, bridge, verse 3. Auto sorts
    // them into intro, verses in number order each followed by the refrain, then bridge, refrain
    // and outro: "i1r2r3bro". The bilingual form gives each code twice, each time followed by "*".
    const QString single = "i1r2r3bro";
    const QString both = "i*i*1*1*r*r*2*2*r*r*3*3*b*b*r*r*o*o*";
    QTest::newRow("order field") << "edOrder" << single << "typed";
    QTest::newRow("bilingual order field") << "edMultiOrder" << "typed" << both;
    QTest::newRow("verse list") << "lstVerses" << single << "typed";
    // Only when the bilingual field was entered last does Auto fill it; the verse list or no
    // entered control fill the single order, and the other field keeps "typed".
    QTest::newRow("nothing entered") << "" << single << "typed";
  }

  void autoFillsTheOrderFieldEnteredLast() {
    QFETCH(QString, entered);
    QFETCH(QString, order);
    QFETCH(QString, multiOrder);
    QVERIFY(ShowActive());
    Form->OpenNewSong();
    Memo()->setPlainText("[Outro]\no\n\n[Strophe 2]\nzwei\n\n[Refrain]\nr1\n\nr2\n\n[Intro]\ni\n\n[Strophe 1]\neins\n\n"
                         "[Bridge]\nb\n\n[Strophe 3]\ndrei");
    Child<QLineEdit>("edOrder")->setText("typed");
    Child<QLineEdit>("edMultiOrder")->setText("typed");
    // The verse list counts as entered by switching to assign mode; the fields are entered by
    // clicking them.
    if (!entered.isEmpty()) {
      if (entered == "lstVerses")
        Click("btSwitchMode");
      else
        QTest::mouseClick(Child<QWidget>(qPrintable(entered)), Qt::LeftButton);
    }
    QCOMPARE(Form->LastEnteredControl, entered.isEmpty() ? nullptr : Child<QWidget>(qPrintable(entered)));
    Click("btAutoOrder");
    QCOMPARE(Text("edOrder"), order);
    QCOMPARE(Text("edMultiOrder"), multiOrder);
  }

  void autoUsesTheLanguageShownAndKeepsTextWithoutLabels() {
    QVERIFY(ShowActive());
    Form->OpenNewSong();
    Memo()->setPlainText("[Intro]\ni\n\n[Strophe 1]\neins\n\n[Refrain]\nr");
    // After the switch the memo holds the English text, which only has verses 1 and 2; German
    // intro and refrain do not reach the order, which becomes "1*1*2*2*".
    Click("btDeEn");
    Memo()->setPlainText("[Strophe 1]\none\n\n[Strophe 2]\ntwo");
    auto* multiOrder = Child<QLineEdit>("edMultiOrder");
    QTest::mouseClick(multiOrder, Qt::LeftButton);
    Click("btAutoOrder");
    QCOMPARE(multiOrder->text(), QString("1*1*2*2*"));

    // No label in the language shown: what the operator typed stays.
    Memo()->setPlainText("one\n\ntwo");
    multiOrder->setText("1*2");
    Click("btAutoOrder");
    QCOMPARE(multiOrder->text(), QString("1*2"));
  }

  void okStoresBothLanguagesWhicheverWasShownLast() {
    TTheme* design = SaveDesign("Abenddesign");
    TSong* song = SaveSong(0, design);
    const int64_t guid = song->GUID;
    Form->OpenSong(song);

    Child<QLineEdit>("edTitle")->setText("Großer Gott, wir loben dich");
    // Index 4 of the genre suggestions is "Lebendig", which the stored song must carry.
    Child<QComboBox>("cbGenre")->setCurrentIndex(4);
    Child<QComboBox>("cbSource")->setEditText("Gotteslob");
    Child<QPlainTextEdit>("moComment")->setPlainText("neu\nzweite Zeile");
    Child<QLineEdit>("edOrder")->setText("i2r");
    Child<QLineEdit>("edMultiOrder")->setText("2*2*");
    Child<QComboBox>("cbLang")->setCurrentIndex(3);

    // German in assign mode: verse 1 becomes verse 2.
    Select({3});
    QTest::keyClick(List(), Qt::Key_2);
    // English edited in text mode, then German shown again, then English.
    Click("btSwitchMode");
    Click("btDeEn");
    QCOMPARE(Memo()->toPlainText(), QString("[Refrain]\nChorus EN\n\n[Strophe 1]\nVerse EN"));
    // The refrain label is typed in lower case, and the refrain gets a second slide.
    Memo()->setPlainText("[Strophe 1]\nVerse EN\n\n[refrain]\nChorus EN new\n\nsecond slide");
    Click("btDeEn");
    // Showing German in text mode also reflects the verse change made earlier in assign mode.
    QVERIFY(Memo()->toPlainText().contains("[Strophe 2]\nStrophe DE"));
    Click("btDeEn");

    // Meanwhile the song gets another design elsewhere.
    song->SetDesign(SaveDesign("Morgendesign"));

    Click("btOK");
    QVERIFY(!Form->isVisible());
    QCOMPARE(SavedCalls, 1);
    QCOMPARE(Messages.Messages, QStringList());

    TCachingDatabase fresh(DbFile());
    TSong* stored = TSong::Load(fresh, guid);
    QVERIFY(stored);
    QCOMPARE(QString::fromStdString(stored->Name), QString("Großer Gott, wir loben dich"));
    QCOMPARE(QString::fromStdString(stored->Genre), QString("Lebendig"));
    QCOMPARE(QString::fromStdString(stored->Source), QString("Gotteslob"));
    QCOMPARE(QString::fromStdString(stored->Comment), QString("neu\r\nzweite Zeile"));
    QCOMPARE(QString::fromStdString(stored->Aka), QString("Wir loben dich"));
    QCOMPARE(QString::fromStdString(stored->CCLI), QString("12345"));
    QCOMPARE(stored->LanguageMode, 3);
    QCOMPARE(QString::fromStdString(stored->GetOrder(0)), QString("i2r"));
    QCOMPARE(QString::fromStdString(stored->GetOrder(1)), QString("2*2*"));
    // OK stamps a change time newer than the one stored by SaveSong.
    QVERIFY(stored->Updated > 45000.75);
    QVERIFY(stored->GetDesign());
    QCOMPARE(stored->GetDesign()->GUID, design->GUID);
    QCOMPARE(Strings(stored->GetVerses(0, 0)), QStringList{"Intro DE"});
    QCOMPARE(Strings(stored->GetVerses(1, 0)), CrlfAll({"Refrain DE a\nzweite Zeile", "Refrain DE b"}));
    QCOMPARE(Strings(stored->GetVerses(2, 0)), QStringList());
    QCOMPARE(Strings(stored->GetVerses(3, 0)), QStringList{"Strophe DE"});
    QCOMPARE(Strings(stored->GetVerses(2, 1)), QStringList{"Verse EN"});
    QCOMPARE(Strings(stored->GetVerses(1, 1)), (QStringList{"Chorus EN new", "second slide"}));
    // The program's own instance is the one that was stored.
    QCOMPARE(song->GetDesign(), design);
    QCOMPARE(QString::fromStdString(song->Name), QString("Großer Gott, wir loben dich"));
  }

  void textModeMarkersInAnyCaseAreStored_data() {
    QTest::addColumn<QString>("marker");
    for (const char* marker : {"[Refrain]", "[refrain]", "[REFRAIN]", "[r]", "[R]", "[ Refrain ]", "   [R]"})
      QTest::newRow(marker) << marker;
  }

  // Typing key by key, with Return after each line, exercises the editor as an operator uses it
  // instead of setting the text at once.
  void textModeMarkersInAnyCaseAreStored() {
    QFETCH(QString, marker);
    QVERIFY(ShowActive());
    Form->OpenNewSong();
    QTest::keyClicks(Child<QLineEdit>("edTitle"), "Neu");
    // Typed as an operator types it, line by line.
    for (const QString& line : {marker, QString("la la"), QString(), QString("zweite"), QString(),
                                QString("[strophe 1]"), QString("vers")}) {
      QTest::keyClicks(Memo(), line);
      QTest::keyClick(Memo(), Qt::Key_Return);
    }
    Click("btOK");
    QCOMPARE(SavedCalls, 1);

    TCachingDatabase fresh(DbFile());
    const int64_t guid = fresh.FindByName("Neu", "TSong");
    QVERIFY(guid > 0);
    TSong* stored = TSong::Load(fresh, guid);
    QVERIFY(stored);
    // The refrain with its two slides is kind 1, and verse 1 is kind 2.
    QCOMPARE(Strings(stored->GetVerses(1, 0)), (QStringList{"la la", "zweite"}));
    QCOMPARE(Strings(stored->GetVerses(2, 0)), QStringList{"vers"});
    QVERIFY(!stored->GetDesign());
  }

  // Nothing typed may vanish: blocks without a marker become the next free
  // verses, and the empty order the language mode walks is built by Auto.
  void okKeepsTypedTextWithoutLabelsAndFillsTheOrder_data() {
    QTest::addColumn<int>("languageMode");
    QTest::addColumn<QString>("order");        // expected order of the mode
    QTest::addColumn<QString>("orderMessage"); // expected info line about it
    QTest::newRow("German") << 0 << "1r2r" << "Die Reihenfolge war leer und wurde automatisch erstellt: 1r2r";
    QTest::newRow("German-English") << 2 << "1*1*r*r*2*2*r*r*"
                                    << "Die zweisprachige Reihenfolge war leer und wurde automatisch erstellt: "
                                       "1*1*r*r*2*2*r*r*";
  }

  void okKeepsTypedTextWithoutLabelsAndFillsTheOrder() {
    QFETCH(int, languageMode);
    QFETCH(QString, order);
    QFETCH(QString, orderMessage);
    QVERIFY(ShowActive());
    Form->OpenNewSong();
    QTest::keyClicks(Child<QLineEdit>("edTitle"), "Ohne Marken");
    Child<QComboBox>("cbLang")->setCurrentIndex(languageMode);
    for (const QString& line : {QString("erste Zeile"), QString(), QString("zweite Folie"), QString(),
                                QString("[Refrain]"), QString("kehrvers"), QString(), QString("[???]"),
                                QString("danach")}) {
      QTest::keyClicks(Memo(), line);
      QTest::keyClick(Memo(), Qt::Key_Return);
    }
    Click("btOK");
    QCOMPARE(SavedCalls, 1);
    // Both notes come as one message joined by "\n": the verses made from unlabelled text, then
    // the order that was built.
    QCOMPARE(Messages.Messages.size(), 1);
    QCOMPARE(Messages.Messages[0], "Textblöcke ohne Bezeichnung im deutschen Liedtext wurden als Strophe 1 und "
                                   "Strophe 2 gespeichert.\n" +
                                       orderMessage);

    TCachingDatabase fresh(DbFile());
    TSong* stored = TSong::Load(fresh, fresh.FindByName("Ohne Marken", "TSong"));
    QVERIFY(stored);
    QCOMPARE(Strings(stored->GetVerses(2, 0)), (QStringList{"erste Zeile", "zweite Folie"}));
    QCOMPARE(Strings(stored->GetVerses(1, 0)), QStringList{"kehrvers"});
    QCOMPARE(Strings(stored->GetVerses(3, 0)), QStringList{"danach"});
    // languageMode / 2 picks the order used: modes 0 and 1 use order 0, modes 2 and 3 use order 1.
    // The other order must stay empty.
    QCOMPARE(QString::fromStdString(stored->GetOrder(languageMode / 2)), order);
    QCOMPARE(QString::fromStdString(stored->GetOrder(1 - languageMode / 2)), QString());

    // The song shows every slide live, not just its title.
    auto* control = new TItemControl(stored);
    TReference hold(control);
    QCOMPARE(ItemSteps(*control, false).size(), size_t(5));
  }

  void cancelStoresNothing_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("close box") << true;
  }

  void cancelStoresNothing() {
    QFETCH(bool, closeBox);
    TSong* song = SaveSong(0);
    // The lyrics are taken before any edit, so the stored lyrics can be compared with them after
    // cancelling.
    const std::string lyrics = song->FormatLyrics();
    QVERIFY(ShowActive());
    Form->OpenSong(song);
    Child<QLineEdit>("edTitle")->setText("Anders");
    Child<QLineEdit>("edOrder")->setText("rrr");
    Select({0});
    QTest::keyClick(List(), Qt::Key_Delete);

    if (closeBox)
      Form->close();
    else
      Click("btCancel");
    QVERIFY(!Form->isVisible());
    QCOMPARE(SavedCalls, 0);
    // Cancel also leaves the program's own song object unchanged, not only the library file.
    QCOMPARE(QString::fromStdString(song->Name), QString("Großer Gott"));

    TCachingDatabase fresh(DbFile());
    TSong* stored = TSong::Load(fresh, song->GUID);
    QVERIFY(stored);
    QCOMPARE(QString::fromStdString(stored->Name), QString("Großer Gott"));
    QCOMPARE(QString::fromStdString(stored->GetOrder(0)), QString("i1r"));
    QCOMPARE(stored->FormatLyrics(), lyrics);
    QCOMPARE(stored->Updated, 45000.75);
  }

  void storeFailureKeepsTheWindowAndTheText() {
    QVERIFY(ShowActive());
    Form->OpenNewSong();
    Child<QLineEdit>("edTitle")->setText("Nicht verlieren");
    Memo()->setPlainText("[Refrain]\nla");
    // The trigger aborts every insert into Items with the text "disk full", which must show up in
    // the editor's message.
    System->Database->Exec("CREATE TRIGGER NoStore BEFORE INSERT ON Items BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

    Click("btOK");
    QCOMPARE(Messages.Messages.size(), 1);
    QVERIFY2(Messages.Messages[0].startsWith("Das Lied konnte nicht gespeichert werden."), qPrintable(Messages.Messages[0]));
    QVERIFY(Messages.Messages[0].contains("disk full"));
    // After a failed store the window stays open with all typed text, and OnSongSaved is not
    // called.
    QVERIFY(Form->isVisible());
    QCOMPARE(SavedCalls, 0);
    QCOMPARE(Text("edTitle"), QString("Nicht verlieren"));
    QCOMPARE(Memo()->toPlainText(), QString("[Refrain]\nla"));

    // Once the library takes it again, OK stores the song once.
    System->Database->Exec("DROP TRIGGER NoStore;");
    Click("btOK");
    QVERIFY(!Form->isVisible());
    QCOMPARE(SavedCalls, 1);
    TCachingDatabase fresh(DbFile());
    // Exactly one match shows the failed attempt left no partial song behind.
    QCOMPARE(int(fresh.Search("Nicht verlieren", Filters::Songs, false).size()), 1);
    TSong* stored = TSong::Load(fresh, fresh.FindByName("Nicht verlieren", "TSong"));
    QVERIFY(stored);
    QCOMPARE(Strings(stored->GetVerses(1, 0)), QStringList{"la"});
  }

  void openNewSongLeavesNoTrace() {
    TSong* song = SaveSong(3, SaveDesign("Abenddesign"));
    Form->OpenSong(song);
    Click("btSwitchMode");
    Form->OpenNewSong();

    QCOMPARE(Form->windowTitle(), QString("Neues Lied"));
    for (const char* name : {"edTitle", "edAka", "edBibleRef", "edCCLI", "cbAuthors", "cbTranslator", "edYear",
                             "cbPublisher", "cbGenre", "cbAdministrator", "cbSource", "moComment", "edLastChange",
                             "edOrder", "edMultiOrder", "edDesignName", "moVerses"})
      QVERIFY2(Text(name).isEmpty(), name);
    // Clearing the fields keeps the six genre suggestions.
    QCOMPARE(Child<QComboBox>("cbGenre")->count(), 6);
    QVERIFY(Form->findChild<TPicturePreview*>("imDesignPreview")->Picture().isNull());
    QVERIFY(!Memo()->isHidden());
    QVERIFY(List()->isHidden());
    QCOMPARE(List()->count(), 0);
    QCOMPARE(Button("btSwitchMode")->text(), QString("Strophen zuweisen"));
    QCOMPARE(Button("btDeEn")->text(), QString(">> Deutsch <<"));
    QCOMPARE(Child<QComboBox>("cbLang")->currentIndex(), 0);
    // -1 stands for no song and no design being edited, so OK creates a new song.
    QCOMPARE(Form->EditedSongGUID, int64_t(-1));
    QCOMPARE(Form->EditedDesignGUID, int64_t(-1));
    QCOMPARE(Form->CurrentLanguage, 0);
    QVERIFY(!Form->AssignMode);
    QVERIFY(Form->OtherLanguageText.empty());

    // OK now makes a second song and leaves the first alone.
    Child<QLineEdit>("edTitle")->setText("Zweites Lied");
    Click("btOK");
    TCachingDatabase fresh(DbFile());
    const int64_t guid = fresh.FindByName("Zweites Lied", "TSong");
    // The second song gets its own GUID, and the first keeps its name and lyrics.
    QVERIFY(guid > 0 && guid != song->GUID);
    TSong* first = TSong::Load(fresh, song->GUID);
    QVERIFY(first);
    QCOMPARE(QString::fromStdString(first->Name), QString("Großer Gott"));
    QCOMPARE(first->FormatLyrics(), song->FormatLyrics());
  }

  void entriesArePaintedWithHeightsColoursAndStrip() {
    Form->OpenNewSong();
    Memo()->setPlainText("[Refrain]\na\nb\n\nc\n\n[Strophe 1]\nd");
    Click("btSwitchMode");
    // Page 1 holds the verse list, which must be on screen to be painted.
    Form->findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
    QVERIFY(ShowActive());
    Select({0});
    QTest::qWait(20);

    QListWidget* list = List();
    const QRect r0 = list->visualItemRect(list->item(0));
    const QRect r1 = list->visualItemRect(list->item(1));
    const QRect r2 = list->visualItemRect(list->item(2));
    // The first entry has two text lines and is 48 pixels high, the single-line entries 32. The
    // width is the whole viewport.
    QCOMPARE(r0.height(), 48);
    QCOMPARE(r1.height(), 32);
    QCOMPARE(r2.height(), 32);
    QCOMPARE(r0.width(), list->viewport()->width());

    const QImage image = list->viewport()->grab().toImage();
    QCOMPARE(image.size(), list->viewport()->size());
    auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    // The strip is the rightmost 20 pixels of an entry, so this x lies inside it.
    const int stripX = r0.right() - 5;
    QCOMPARE(at(r0.right() - 30, r0.top() + 1), SelectedFill);
    QCOMPARE(at(r1.right() - 30, r1.top() + 1), QColor(Qt::white));
    QCOMPARE(at(stripX, r0.top() + 1), Strip);
    // The 5-pixel gap separates entries, but the strip runs on into a continuation.
    QVERIFY(at(r0.right() - 30, r0.bottom() - 1) != SelectedFill);
    QCOMPARE(at(stripX, r0.bottom() - 1), Strip);
    QVERIFY(at(stripX, r1.bottom() - 1) != Strip);

    // Dark pixels: the code on the strip of marked entries only, the lines at left + 4.
    auto darkIn = [&](const QRect& area) {
      int dark = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          dark += qGray(image.pixel(x, y)) < 100;
      return dark;
    };
    // Leaves out the 5-pixel gap at the bottom of each entry.
    auto stripOf = [](const QRect& r) { return QRect(r.right() - 19, r.top(), 20, r.height() - 5); };
    QVERIFY(darkIn(stripOf(r0)) > 0);
    // A continuation entry draws no code on its strip, while the refrain and verse 1 entries do.
    QCOMPARE(darkIn(stripOf(r1)), 0);
    QVERIFY(darkIn(stripOf(r2)) > 0);
    QVERIFY(darkIn(QRect(r0.left() + 4, r0.top() + 3, 12, 16)) > 0);           // "a"
    QVERIFY(darkIn(QRect(r0.left() + 4, r0.top() + 3 + 16, 12, 16)) > 0);      // "b"
    // The single letters end before left + 20, so nothing dark may appear in the 40 pixels after
    // that.
    QCOMPARE(darkIn(QRect(r0.left() + 20, r0.top(), 40, r0.height() - 5)), 0); // nothing beyond the short lines
  }

  void keysReachTheKeyRouterOnceAsTypedText() {
    QList<int> keys;
    bool allTyped = true;
    // Records every key the filter reports and returns true for PageDown, PageUp and F10.
    TKeyFilter filter([&](const TKeyStroke& key) {
      keys << key.Key;
      allTyped = allTyped && key.Typing; // letters in the song editor are its text
      return key.Key == Qt::Key_PageDown || key.Key == Qt::Key_PageUp || key.Key == Qt::Key_F10;
    });
    filter.AddWindow(Form.get(), true);
    Form->OpenNewSong();
    QVERIFY(ShowActive());
    auto* title = Child<QLineEdit>("edTitle");
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());

    // Sent to the window handle, so the keys go the normal way to the focused title field.
    QTest::keyClick(Form->windowHandle(), Qt::Key_A);
    QTest::keyClick(Form->windowHandle(), Qt::Key_PageDown);
    QTest::keyClick(Form->windowHandle(), Qt::Key_F10);
    QCOMPARE(keys, (QList<int>{Qt::Key_A, Qt::Key_PageDown, Qt::Key_F10}));
    // The control with the focus still gets its keys.
    QCOMPARE(title->text(), QString("a"));

    // A press that the focused control ignores travels up through its
    // parents; the router still hears it once.
    keys.clear();
    // The button ignores PageUp, so the press travels up through its parents; the list must still
    // hold it once only.
    Button("btOK")->setFocus();
    QTRY_VERIFY(Button("btOK")->hasFocus());
    QTest::keyClick(Form->windowHandle(), Qt::Key_PageUp);
    QCOMPARE(keys, QList<int>{Qt::Key_PageUp});
    // Every stroke in the song editor must have been reported as typing.
    QVERIFY(allTyped);
  }

  void controlsCarryNamesCaptionsAndHints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // Columns: accessible name, button caption and tooltip; a button's tooltip names its key, such
    // as "T" for Refrain 2.
    QTest::newRow("edTitle") << "edTitle" << "Liedtitel:" << "" << "";
    QTest::newRow("edAka") << "edAka" << "Alternativtitel / Bekannte Auszüge:" << "" << "";
    QTest::newRow("cbAdministrator") << "cbAdministrator" << "Rechteverwaltung (abweichend):" << "" << "";
    QTest::newRow("moComment") << "moComment" << "Kommentar:" << "" << "";
    QTest::newRow("edLastChange") << "edLastChange" << "Zuletzt geändert:" << "" << "";
    // Controls without a caption carry their object name as accessible name.
    QTest::newRow("moVerses") << "moVerses" << "moVerses" << "" << "";
    QTest::newRow("lstVerses") << "lstVerses" << "lstVerses" << "" << "";
    QTest::newRow("cbLang") << "cbLang" << "Bevorzugte Sprachen:" << "" << "";
    QTest::newRow("edMultiOrder") << "edMultiOrder" << "Reihenfolge (zweisprachig):" << "" << "";
    QTest::newRow("btSwitchMode") << "btSwitchMode" << "Strophen zuweisen" << "Strophen zuweisen" << "";
    QTest::newRow("btMark6") << "btMark6" << "6" << "6" << "6";
    QTest::newRow("btMarkRefrain2") << "btMarkRefrain2" << "Refrain 2" << "Refrain 2" << "T";
    QTest::newRow("btMarkBridge") << "btMarkBridge" << "Bridge" << "Bridge" << "B";
    QTest::newRow("btUnmark") << "btUnmark" << "?" << "?" << "?";
    QTest::newRow("btAutoOrder") << "btAutoOrder" << "Auto" << "Auto" << "";
    QTest::newRow("btAddLangSwitch") << "btAddLangSwitch" << "De<>En" << "De<>En" << "*";
    QTest::newRow("btAddDaCapo") << "btAddDaCapo" << "da capo" << "da capo" << "|";
    QTest::newRow("btCancel") << "btCancel" << "Abbrechen" << "Abbrechen" << "";
    QTest::newRow("edDesignName") << "edDesignName" << "Designname:" << "" << "";
    QTest::newRow("imDesignPreview") << "imDesignPreview" << "imDesignPreview" << "" << "";
    QTest::newRow("Memo1") << "Memo1" << "Memo1" << "" << "";
  }

  void controlsCarryNamesCaptionsAndHints() {
    QFETCH(QString, name);
    QFETCH(QString, accessible);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    auto* control = Child<QWidget>(qPrintable(name));
    QVERIFY(control);
    QCOMPARE(control->accessibleName(), accessible);
    QCOMPARE(control->toolTip(), hint);
    if (auto* button = qobject_cast<QPushButton*>(control))
      QCOMPARE(button->text(), caption);
    // A labelled control's caption stands in a label that leads to it.
    if (auto* label = Child<QLabel>(qPrintable(name + "Label"))) {
      QCOMPARE(label->text(), accessible);
      QCOMPARE(label->buddy(), control);
    }
  }

  void suggestionsBelongToTheWindow() {
    const std::pair<const char*, QStringList> lists[] = {
        {"cbGenre", {"Choral", "Traditionell", "Melodisch", "Nachdenklich", "Lebendig", "Mehrstimmig"}},
        {"cbAdministrator", {"beim Originalverlag", "beim Urheber", "Hänssler Verlag", "Gerth Medienverlag"}},
        {"cbSource",
         {"SongSelect", "Wiedenester Liederbuch (2009)", "Feiert Jesus 1", "Feiert Jesus 2", "Feiert Jesus 3",
          "In Love with Jesus", "In Love with Jesus 2", "SONG 1+2", "Du bist Herr 1-4", "Du bist Herr 5",
          "Von Jesus singen 2", "Sonstige"}},
        {"cbAuthors", {}},
        {"cbTranslator", {}},
        {"cbPublisher", {}},
        {"cbLang", {"nur Deutsch", "nur Englisch", "Deutsch-Englisch", "Englisch-Deutsch"}},
    };
    for (const auto& [name, expected] : lists) {
      auto* combo = Child<QComboBox>(name);
      QStringList items;
      for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
      QCOMPARE(items, expected);
    }
    // Typed text is taken as it is and does not join the suggestions.
    QVERIFY(ShowActive());
    auto* genre = Child<QComboBox>("cbGenre");
    genre->setFocus();
    // Gospel is typed and confirmed with Return; it becomes the current text while the list keeps
    // its six entries.
    QTest::keyClicks(genre, "Gospel");
    QTest::keyClick(genre, Qt::Key_Return);
    QCOMPARE(genre->currentText(), QString("Gospel"));
    QCOMPARE(genre->count(), 6);
  }

  void windowHasItsSizeAndEveryPageFits() {
    QCOMPARE(Form->windowTitle(), QString("Lied bearbeiten"));
    // At least the classic 403 x 403; larger where the font needs it.
    const QSize first = Form->size();
    // The size depends on the font, so only a lower bound is checked; the minimum size and the
    // window buttons are fixed.
    QVERIFY(first.width() >= 403 && first.height() >= 403);
    QCOMPARE(Form->minimumSize(), QSize(300, 400));
    QVERIFY(Form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!Form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    auto* pages = Form->findChild<QTabWidget*>("PageControl");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QString("Infos"));
    QCOMPARE(pages->tabText(1), QString("Liedtext"));
    QCOMPARE(pages->tabText(2), QString("Design"));
    // The layout asks for no more than the window's own size.
    QVERIFY(Form->minimumSizeHint().width() <= first.width());
    QVERIFY(Form->minimumSizeHint().height() <= first.height());

    // A look at every page, saved for the eye (not compared).
    Form->OpenSong(SaveSong(2, SaveDesign("Abenddesign")));
    Select({1, 2});
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    // Opening a song and selecting entries must not resize the window.
    QCOMPARE(Form->size(), first);
    for (int page = 0; page < 3; ++page) {
      pages->setCurrentIndex(page);
      QTest::qWait(20);
      // Each page is saved to the temporary folder for a look by eye; nothing compares the
      // pictures.
      Form->grab().save(QDir::temp().filePath(QString("songform-page%1.png").arg(page + 1)));
    }
  }
};

QTEST_MAIN(SongFormTest)
#include "test_songform.moc"
