// Running a service live on the real windows: one key stroke is one step
// wherever the focus is (held keys arrive as auto-repeats), letters act only
// where no text is typed, Escape only when nothing else has it; the screen
// modes' pixels on the output window; Page Down from one service entry to the
// next; the language of the live entry; the output window's place across a
// restart.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "GuiSupport.h"
#include "app/UCommands.h"
#include "app/ULive.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/GLArea.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {
// Two songs of two slides (verse 1) and a refrain each, stored before the window opens.
void StoreSongs() {
  TCachingDatabase db("DB.db");
  for (const char* name : {"Erstes Lied", "Zweites Lied"}) {
    auto* song = new TSong;
    song->Name = name;
    song->SetOrder(0, "1r");
    song->SetOrder(1, "1r");
    song->SetVerses(2, 0, {"erste Zeile\r\nzweite Zeile", "zweites Bild"});
    song->SetVerses(1, 0, {"Refrain"});
    song->SetVerses(2, 1, {"first line", "second slide"});
    song->SetVerses(1, 1, {"chorus"});
    db.Save(song);
  }
}

// A key as the keyboard makes it, through the window system: the press,
// `repeats` auto-repeated release and press pairs while it is held, the release.
void Stroke(QWindow* window, int key, int repeats = 0, const QString& text = QString()) {
  qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text, false);
  for (int i = 0; i < repeats; ++i) {
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text, true);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text, true);
  }
  qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text, false);
  QCoreApplication::processEvents();
}

QString State() {
  TItemControl* live = System ? System->LiveView->Current() : nullptr;
  return live ? QString::fromStdString(live->StateText()) : QString();
}

QString LiveName() {
  TItemControl* live = System ? System->LiveView->Current() : nullptr;
  return live && live->GetItem() ? QString::fromStdString(live->GetItem()->Name) : QString();
}

// What the output window shows on the screen.
QImage Picture(QWindow& window) {
  return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that are not black.
int Lit(const QImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) > 0x0A0A0A)
        ++lit;
  return lit;
}

// Pixels that differ clearly between two pictures of one size.
int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
        ++n;
    }
  return n;
}

// The frames of the main window's timer settle: transitions end.
void Settle(int ms = 500) { QTest::qWait(ms); }
} // namespace

class LiveTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
  TQtMessageHandler Messages;
  std::unique_ptr<TOutputForm> Output;
  std::unique_ptr<TMainForm> Form;

  // The main window and the shown output window with the two songs in the
  // service and the first entry live; quick transitions.
  void Open() {
    StoreSongs();
    Output = std::make_unique<TOutputForm>();
    Form = std::make_unique<TMainForm>(Output.get());
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Output->setGeometry(40, 40, 320, 240);
    Output->show();
    QVERIFY(QTest::qWaitForWindowExposed(Output.get()));
    auto* service = System->Service.As<TService>();
    service->StepEffect->Duration = 0.2;
    service->ItemEffect->Duration = 0.2;
    for (int row = 0; row < Form->SongList->count(); ++row) {
      Form->SongList->clearSelection();
      Form->SongList->setCurrentRow(row);
      Form->SelectSongs();
      Form->ToService();
    }
    QCOMPARE(service->Count(), 2);
    QVERIFY(System->Live->GoToEntry(0));
    QCOMPARE(LiveName(), QString("Erstes Lied"));
  }

  QWindow* MainWindow() { return Form->windowHandle(); }

private slots:
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    if (Form)
      CloseDiscardingChanges(*Form);
    Form.reset();
    Output.reset();
    SetMessageHandler(nullptr);
    Folder.Leave();
  }

  void aHeldPageDownStepsOnce_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("output window") << "output";
    QTest::newRow("live area") << "area";
    QTest::newRow("live step list") << "list";
    QTest::newRow("search box") << "search";
  }
  void aHeldPageDownStepsOnce() {
    QFETCH(QString, focus);
    Open();
    QWindow* target = MainWindow();
    if (focus == "output") {
      target = Output.get();
    } else if (focus == "area") {
      target = Form->LiveviewWindow;
    } else {
      QWidget* widget = focus == "list" ? static_cast<QWidget*>(Form->LiveviewList) : Form->edSongSearch;
      Form->activateWindow();
      widget->setFocus();
      QTRY_VERIFY(widget->hasFocus());
    }
    QCOMPARE(State(), QString("0|0|0|-1|0"));
    // Two seconds of auto-repeat: still one stroke, one step.
    Stroke(target, Qt::Key_PageDown, 40);
    QCOMPARE(State(), QString("0|1|0|2|0"));
    Stroke(target, Qt::Key_PageDown);
    QCOMPARE(State(), QString("0|1|0|2|1"));
    Stroke(target, Qt::Key_PageUp, 10);
    QCOMPARE(State(), QString("0|1|0|2|0"));
    QCOMPARE(LiveName(), QString("Erstes Lied"));
    if (focus == "search")
      QCOMPARE(Form->edSongSearch->text(), QString()); // page keys type nothing
  }

  void lettersChangeTheModeOnlyWhereNoTextIsTyped() {
    Open();
    Form->activateWindow();
    Form->edSongSearch->setFocus();
    QTRY_VERIFY(Form->edSongSearch->hasFocus());
    const QString word = "Bibel";
    for (QChar c : word)
      Stroke(MainWindow(), c.toUpper().unicode(), 0, QString(c));
    QCOMPARE(Form->edSongSearch->text(), word);
    QCOMPARE(System->Live->ScreenMode(), smNone);

    // In a list nothing is typed: B, F and H switch the modes, one at a time.
    Form->SongList->setFocus();
    QTRY_VERIFY(Form->SongList->hasFocus());
    Stroke(MainWindow(), Qt::Key_B, 0, "b");
    QCOMPARE(System->Live->ScreenMode(), smBlack);
    QCOMPARE(Form->bScreenModes->text(), QString("Blackscreen"));
    QVERIFY(Form->lbScreenMode->isVisible());
    Stroke(MainWindow(), Qt::Key_F, 0, "f");
    QCOMPARE(System->Live->ScreenMode(), smFreeze);
    Stroke(Output.get(), Qt::Key_H, 0, "h");
    QCOMPARE(System->Live->ScreenMode(), smBackground);
    Stroke(Output.get(), Qt::Key_H, 5, "h"); // held: one toggle
    QCOMPARE(System->Live->ScreenMode(), smNone);
    QCOMPARE(Form->bScreenModes->text(), QString("Modus"));
    QVERIFY(!Form->lbScreenMode->isVisible());
  }

  void escapeLeavesAModeBeforeItHidesTheOutput() {
    Open();
    Stroke(MainWindow(), Qt::Key_B, 0, "b");
    QCOMPARE(System->Live->ScreenMode(), smBlack);
    // Stepping goes on underneath; the mode stays.
    Stroke(MainWindow(), Qt::Key_PageDown);
    QCOMPARE(State(), QString("0|1|0|2|0"));
    QCOMPARE(System->Live->ScreenMode(), smBlack);
    Stroke(MainWindow(), Qt::Key_Escape);
    QCOMPARE(System->Live->ScreenMode(), smNone);
    QVERIFY(Output->isVisible());
    Stroke(MainWindow(), Qt::Key_Escape);
    QVERIFY(!Output->isVisible());
  }

  void escapeThatSomethingElseTakesKeepsTheOutput_data() {
    QTest::addColumn<QString>("taker");
    QTest::newRow("open drop-down") << "dropdown";
    QTest::newRow("question box") << "dialog";
    QTest::newRow("in-place editor") << "editor";
  }
  void escapeThatSomethingElseTakesKeepsTheOutput() {
    QFETCH(QString, taker);
    Open();
    Form->activateWindow();
    QTRY_VERIFY(Form->isActiveWindow());
    if (taker == "dropdown") {
      Form->pnEditFont->setEnabled(true);
      Form->cbFontFace->setFocus();
      Form->cbFontFace->showPopup();
      QWidget* popup = QApplication::activePopupWidget();
      QTRY_VERIFY((popup = QApplication::activePopupWidget()) != nullptr);
      QVERIFY(QTest::qWaitForWindowExposed(popup));
      Stroke(popup->windowHandle(), Qt::Key_Escape);
      QTRY_VERIFY(!QApplication::activePopupWidget());
      // The release of the same stroke reaches the combo box: still nothing.
    } else if (taker == "dialog") {
      TBoxAnswer answer;
      answer.Press(QString()); // Escape in the box
      ShowMessage("Hinweis");
      QCOMPARE(answer.Text, QString("Hinweis"));
    } else {
      Form->LiveviewList->setCurrentRow(1);
      Form->InstantEditStart(Form->LiveviewList);
      QTRY_VERIFY(Form->InstantEdit->hasFocus());
      Stroke(MainWindow(), Qt::Key_Escape);
      QVERIFY(!Form->InstantEdit->isVisible());
    }
    Settle(100);
    QVERIFY2(Output->isVisible(), "Escape that closed something else hid the output");
    // Escape that nothing else takes still hides it.
    Form->activateWindow();
    Form->SongList->setFocus();
    QTRY_VERIFY(Form->SongList->hasFocus());
    Stroke(MainWindow(), Qt::Key_Escape);
    QVERIFY(!Output->isVisible());
  }

  void modesOnTheOutputWindowsPixels() {
    Open();
    auto* service = System->Service.As<TService>();
    service->StepEffect->Duration = 0.05;
    service->ItemEffect->Duration = 0.05;
    TLive& live = *System->Live;
    TOGLContext* output = System->Renderer->GetTarget(0);
    QVERIFY(output);
    live.GoToStep(0); // the first verse: text on the background
    Settle();
    const QImage text = Picture(*Output);
    QVERIFY(Lit(text) > 0);
    live.GoToStep(Form->LiveviewList->count() - 1); // the refrain
    live.StepNext();                                 // the end step: the background alone
    Settle();
    const QImage plain = Picture(*Output);
    QVERIFY2(Differing(text, plain) > 50, "the text shows on the output");
    live.GoToStep(0);
    Settle();

    // Hintergrund: the background without any text, while the live view steps.
    live.SetScreenMode(smBackground);
    Stroke(MainWindow(), Qt::Key_PageDown);
    Settle();
    QCOMPARE(Differing(Picture(*Output), plain), 0);

    // Blackscreen: all black, whatever the live view does underneath.
    live.SetScreenMode(smBlack);
    Settle();
    QCOMPARE(Lit(Picture(*Output)), 0);
    Stroke(MainWindow(), Qt::Key_PageUp);
    Settle();
    QCOMPARE(Lit(Picture(*Output)), 0);
    QCOMPARE(State(), QString("0|1|0|2|0"));

    // Einfrieren: the output keeps its picture and is not drawn while the
    // live area follows the steps.
    live.SetScreenMode(smNone);
    Settle();
    QCOMPARE(Differing(Picture(*Output), text), 0);
    live.SetScreenMode(smFreeze);
    Settle(150);
    const uint64_t before = System->Renderer->TargetsDrawn;
    const QImage area = Form->LiveviewWindow->screen()->grabWindow(Form->LiveviewWindow->winId()).toImage();
    Stroke(MainWindow(), Qt::Key_PageDown);
    Stroke(MainWindow(), Qt::Key_PageDown);
    Settle();
    QCOMPARE(Differing(Picture(*Output), text), 0);
    const QImage areaAfter = Form->LiveviewWindow->screen()->grabWindow(Form->LiveviewWindow->winId()).toImage();
    QVERIFY2(Differing(area.convertToFormat(QImage::Format_RGB32), areaAfter.convertToFormat(QImage::Format_RGB32)) > 0,
             "the live area shows the steps");
    QVERIFY(System->Renderer->TargetsDrawn > before);
    // Leaving shows the live view (the refrain now).
    live.SetScreenMode(smNone);
    Settle();
    QVERIFY(Differing(Picture(*Output), text) > 50);

    // Deaktivieren: black, and the output target is not drawn at all.
    live.SetScreenMode(smDisabled);
    Settle(150);
    QCOMPARE(Lit(Picture(*Output)), 0);
    const uint64_t drawnRevision = output->DrawnRevision;
    Stroke(MainWindow(), Qt::Key_PageUp);
    Settle(150);
    QCOMPARE(output->DrawnRevision, drawnRevision);
    QCOMPARE(Lit(Picture(*Output)), 0);
  }

  void pageDownGoesOnFromOneServiceEntryToTheNext() {
    Open();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
      Stroke(MainWindow(), Qt::Key_PageDown);
      seen << State();
    }
    // Title, two slides of verse 1, the refrain, the end step.
    QCOMPARE(seen, QStringList({"0|1|0|2|0", "0|1|0|2|1", "0|2|0|1|0", "0|3|0|-1|0"}));
    QCOMPARE(Form->lbLiveNext->text(), QString("Danach: Zweites Lied"));
    Stroke(MainWindow(), Qt::Key_PageDown);
    QCOMPARE(LiveName(), QString("Zweites Lied"));
    QCOMPARE(State(), QString("0|0|0|-1|0"));
    QCOMPARE(System->Live->LiveEntry(), 1);
    QCOMPARE(Form->ServiceList->currentRow(), 1);
    QCOMPARE(Form->LiveviewList->count(), 3); // the second song's steps
    // Back from the title step: the previous entry's end.
    Stroke(MainWindow(), Qt::Key_PageUp);
    QCOMPARE(LiveName(), QString("Erstes Lied"));
    QCOMPARE(State(), QString("0|3|0|-1|0"));
    QCOMPARE(Form->ServiceList->currentRow(), 0);

    // An item put live from the library stays where it ends.
    Form->SongList->setCurrentRow(0);
    Form->SelectSongs();
    Form->ToView(Form->LiveviewList);
    QCOMPARE(System->Live->LiveEntry(), -1);
    for (int i = 0; i < 6; ++i)
      Stroke(MainWindow(), Qt::Key_PageDown);
    QCOMPARE(State(), QString("0|3|0|-1|0"));
  }

  void theLanguageMenuSwitchesTheLiveEntryKeepingItsPlace() {
    Open();
    Stroke(MainWindow(), Qt::Key_PageDown);
    Stroke(MainWindow(), Qt::Key_PageDown);
    QCOMPARE(State(), QString("0|1|0|2|1")); // verse 1, second slide, German
    auto* menu = Form->findChild<QMenu*>("ctxServiceItemLang");
    QVERIFY(menu);
    Form->ServiceList->setCurrentRow(0);
    menu->actions().at(1)->trigger(); // "nur Englisch"
    QCOMPARE(State(), QString("1|1|0|2|1"));
    QCOMPARE(System->Service.As<TService>()->Control(0)->Mode, 1);
    QCOMPARE(QString::fromStdString(SlideText(*System->LiveView, System->LiveView->Current()->StateText())),
             QString("second slide"));
    // The same from the live step list's menu, and once more.
    auto* liveMenu = Form->findChild<QMenu*>("ctxLiveviewLang");
    QVERIFY(liveMenu);
    liveMenu->actions().at(0)->trigger(); // "nur Deutsch"
    QCOMPARE(State(), QString("0|1|0|2|1"));
    // Another entry's language changes nothing live.
    QVERIFY(System->Live->SetEntryLanguage(1, 1));
    QCOMPARE(State(), QString("0|1|0|2|1"));
    Stroke(MainWindow(), Qt::Key_PageDown);
    Stroke(MainWindow(), Qt::Key_PageDown);
    Stroke(MainWindow(), Qt::Key_PageDown);
    QCOMPARE(LiveName(), QString("Zweites Lied"));
    QCOMPARE(System->LiveView->Current()->Mode, 1);
  }

  void theOutputWindowComesBackWhereItWas() {
    const QRect place(60, 70, 400, 300);
    {
      Open();
      Form->PlaceOutput(QGuiApplication::primaryScreen(), false);
      Output->setGeometry(place);
      QTRY_COMPARE(Output->geometry(), place);
      CloseDiscardingChanges(*Form);
      Form.reset();
      Output.reset();
    }
    Output = std::make_unique<TOutputForm>();
    Form = std::make_unique<TMainForm>(Output.get());
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Form->RestoreOutputPlace();
    QTRY_VERIFY(Output->isVisible());
    QTRY_COMPARE(Output->geometry(), place);
    QCOMPARE(Output->screen(), QGuiApplication::primaryScreen());

    // Remembered full screen, but there is one screen only: it comes back
    // framed, never over the operator's window.
    Form->PlaceOutput(QGuiApplication::primaryScreen(), true);
    QTRY_VERIFY(Output->windowStates() & Qt::WindowFullScreen);
    CloseDiscardingChanges(*Form);
    Form.reset();
    Output.reset();
    Output = std::make_unique<TOutputForm>();
    Form = std::make_unique<TMainForm>(Output.get());
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Form->RestoreOutputPlace();
    QTRY_VERIFY(Output->isVisible());
    QVERIFY(!(Output->windowStates() & Qt::WindowFullScreen));
    QVERIFY(!Output->flags().testFlag(Qt::FramelessWindowHint));
  }

  void theTransformationKeysMoveTheOutputAndAreRemembered() {
    Open();
    const double x = System->OutputOffset.X;
    Stroke(MainWindow(), Qt::Key_Right);
    QCOMPARE(System->OutputOffset.X, x); // only while the button is down
    Form->bScreenTransform->setChecked(true);
    Stroke(MainWindow(), Qt::Key_Right, 3); // held: one step
    Stroke(MainWindow(), Qt::Key_Right);
    QVERIFY(std::abs(System->OutputOffset.X - (x + 0.02)) < 1e-9);
    Stroke(MainWindow(), Qt::Key_Plus, 0, "+");
    QVERIFY(System->OutputScale.X > 1.0);
    CloseDiscardingChanges(*Form);
    Form.reset();
    Output.reset();
    Output = std::make_unique<TOutputForm>();
    Form = std::make_unique<TMainForm>(Output.get());
    QVERIFY(std::abs(System->OutputOffset.X - (x + 0.02)) < 1e-9);
    System->Live->ResetOutputTransform();
    QCOMPARE(System->OutputOffset.X, 0.0);
    QCOMPARE(System->OutputScale.X, 1.0);
  }
};

int main(int argc, char* argv[]) {
  // The remembered window places go to a folder of the test's own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);
  LiveTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_live.moc"
