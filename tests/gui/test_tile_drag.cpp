// Tiles dragged with the mouse as the operator drags them: a design tile of
// the main window onto a view, and a medium tile of the picker onto the
// design editor's preview. The press, the moves and the release are real
// mouse events; the drop happens inside Qt's drag loop.
#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "GuiSupport.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UMedia.h"
#include "content/UServiceItem.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "platform/Dialogs.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmSelectMedia.h"
#include "ui/GLArea.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {

class TQuietMessages : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { Messages << QString::fromStdString(text); }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  QStringList Messages;
};

// Brings the tab page that holds the widget to the front.
void Reveal(QWidget* widget) {
  for (QWidget* child = widget; child && child->parentWidget(); child = child->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
      stack->setCurrentWidget(child);
}

// Presses the left button at `from` in the source, moves past the drag
// distance and then, from within Qt's drag loop, moves over the target and
// releases there. Answers whether the drag loop ran (it returns only after
// the release).
bool DragWithTheMouse(QWidget* source, QPoint from, QWidget* target, QPoint to) {
  bool released = false;
  // The drag loop takes over once the drag starts; the rest of the gesture
  // is sent from a timer that fires inside it.
  QTimer::singleShot(150, target, [&] {
    QTest::mouseMove(target, to - QPoint(6, 0));
    QTest::qWait(50);
    QTest::mouseMove(target, to);
    QTest::qWait(50);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    released = true;
  });
  QTest::mousePress(source, Qt::LeftButton, {}, from);
  const int step = QApplication::startDragDistance() + 4;
  QTest::mouseMove(source, from + QPoint(step / 2, 0));
  QTest::mouseMove(source, from + QPoint(step, 0));
  (void)QTest::qWaitFor([&] { return released; }, 3000);
  return released;
}

} // namespace

class TileDragTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
  TQuietMessages Messages;

private slots:
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    Folder.Leave();
  }

  void aDesignTileDraggedOntoTheLiveAreaDressesTheLiveSong() {
    {
      TCachingDatabase db("DB.db");
      auto* song = new TSong;
      song->Name = "Lied";
      song->SetOrder(0, "1");
      song->SetVerses(2, 0, {"Zeile"});
      db.Save(song);
    }
    TOutputForm output;
    TMainForm form(&output);
    form.resize(1600, 900);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TTheme* evening = TTheme::CreateDefaultDesign();
    evening->Name = "Abenddesign";
    QVERIFY(System->Database->Save(evening));
    form.RefreshLibraryList(form.ThemeList, "");
    form.SongList->setCurrentRow(RowOf(form.SongList, "Lied"));
    form.SelectSongs();
    form.ToView(form.LiveviewList);
    QVERIFY(System->LiveView->Current());

    Reveal(form.ThemeList);
    Reveal(form.LiveviewArea);
    QTRY_VERIFY(form.ThemeList->isVisible() && form.LiveviewArea->isVisible());
    const int row = RowOf(form.ThemeList, "Abenddesign");
    QVERIFY(row >= 0);
    QVERIFY2(form.ThemeList->dragEnabled(), "the tile layout switched dragging off");
    const QRect tile = form.ThemeList->visualItemRect(form.ThemeList->item(row));
    QVERIFY(!tile.isEmpty());

    QVERIFY(DragWithTheMouse(form.ThemeList->viewport(), tile.center(), form.LiveviewArea,
                             form.LiveviewArea->rect().center()));
    QTRY_VERIFY(System->LiveView->Current()->DesignOverride.Target() == evening);
    QCOMPARE(Messages.Messages, QStringList());
    halvyn::CloseDiscardingChanges(form);
  }

  void aMediumTileDraggedFromThePickerBecomesTheBackground() {
    System = new TSystem("DB.db");
    System->Start();
    auto* gradient = new TGradient;
    gradient->Name = "Abendrot";
    gradient->LoadTexture();
    QVERIFY(System->Database->Save(gradient));
    {
      TSelectMediaForm picker;
      TThemeForm editor;
      editor.MediaPicker = &picker;
      editor.resize(900, 700);
      editor.OpenNewTheme();
      editor.show();
      QVERIFY(QTest::qWaitForWindowExposed(&editor));
      QVERIFY(QTest::qWaitFor([&] { return editor.imPreview->isExposed(); }));
      QTest::mouseClick(editor.findChild<QWidget*>("bBgFromDB"), Qt::LeftButton);
      QVERIFY(QTest::qWaitForWindowExposed(&picker));
      // The picker opens at the mouse; it may not cover the preview.
      picker.move(editor.frameGeometry().right() + 20, editor.y());
      QTRY_VERIFY(!picker.frameGeometry().intersects(editor.frameGeometry()));
      const int row = RowOf(picker.MediaList, "Abendrot");
      QVERIFY(row >= 0);
      QVERIFY2(picker.MediaList->dragEnabled(), "the tile layout switched dragging off");
      const QRect tile = picker.MediaList->visualItemRect(picker.MediaList->item(row));

      QWidget* preview = editor.findChild<QWidget*>("imPreviewArea");
      QVERIFY(preview);
      QVERIFY(DragWithTheMouse(picker.MediaList->viewport(), tile.center(), preview, preview->rect().center()));
      QTRY_COMPARE(editor.BackgroundGUID, gradient->GUID);
      QCOMPARE(editor.edBackground->text(), QString("Abendrot"));
      QCOMPARE(Messages.Messages, QStringList());
    }
    Selection().Clear(false);
    delete System;
    System = nullptr;
  }
};

QTEST_MAIN(TileDragTest)
#include "test_tile_drag.moc"

