// The main window's own widgets: dock columns and moving panels between them,
// the drawing of step list entries and of design tiles, and the icons.
//
// Set HALVYN_GRAB_DIR to a folder to keep the grabbed pictures for a look.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/USystem.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "ui/DockColumn.h"
#include "ui/Icons.h"
#include "ui/LibraryList.h"
#include "ui/StepListDelegate.h"
#include "ui/Tiles.h"

using namespace halvyn;

namespace {

// Writes the picture only when HALVYN_GRAB_DIR names a folder. Unset or empty writes nothing, and
// the result of save() is not checked, so a bad folder never fails a test.
void Keep(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("HALVYN_GRAB_DIR");
  if (!dir.isEmpty())
    image.save(dir + "/" + name);
}

// QColor(QRgb) ignores the alpha byte, so every comparison made through this helper checks red,
// green and blue only.
QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// A tab panel as the main window makes them: its hint is the tab's caption,
// its tag the tab's icon.
QWidget* MakePanel(const QString& name, const QString& hint, int tag) {
  // The panel is made without a parent. DockPanel later gives it one, which is why a docked
  // panel's window() is the host. The tests expect the tooltip to come back as the tab's caption
  // and tooltip.
  auto* panel = new QWidget;
  panel->setObjectName(name);
  panel->setToolTip(hint);
  panel->setProperty("tag", tag);
  return panel;
}

// Lists the captions from left to right so a QCOMPARE checks both which panels a column holds and
// their order. An empty column gives an empty list.
QStringList TabTexts(const QTabWidget& column) {
  QStringList texts;
  for (int i = 0; i < column.count(); ++i)
    texts << column.tabText(i);
  return texts;
}

// A column that records drag starts instead of running the modal drag.
class TRecordingColumn : public TDockColumn {
public:
  using TDockColumn::TDockColumn;
  // Counts the drag starts on this column alone, so a test can tell which column began a drag and
  // how many times.
  int Drags = 0;

protected:
  // Overriding the start means no modal drag loop runs, so a mouse-driven test cannot block
  // waiting for a drop.
  void StartColumnDrag() override { ++Drags; }
};

// Two columns side by side in one window, with the start layout of Col1 and Col3.
struct TColumns {
  // Through the layout, Host is the Qt parent of both columns, so destroying the fixture deletes
  // the columns and every panel docked in them.
  QWidget Host;
  TRecordingColumn* Col1;
  TRecordingColumn* Col3;
  QWidget *Songs, *Live, *Preview, *Themes;

  // The docking order fixes the tab order. Col3 ends as Live, Vorschau, Designs, and the last
  // panel docked is current, so Designs is on show in Col3.
  TColumns() {
    auto* layout = new QHBoxLayout(&Host);
    Col1 = new TRecordingColumn;
    Col1->setObjectName("Col1");
    Col3 = new TRecordingColumn;
    Col3->setObjectName("Col3");
    layout->addWidget(Col1);
    layout->addWidget(Col3);
    Songs = MakePanel("tabSongs", "Lieder", 1);
    Live = MakePanel("tabLiveview", "Live", 5);
    Preview = MakePanel("tabPreview", "Vorschau", 4);
    Themes = MakePanel("tabThemes", "Designs", 3);
    TDockColumn::DockPanel(Songs, Col1);
    TDockColumn::DockPanel(Live, Col3);
    TDockColumn::DockPanel(Preview, Col3);
    TDockColumn::DockPanel(Themes, Col3);
    Host.resize(600, 300);
  }
};

// Lightness below which a pixel counts as ink of a text drawn on a light fill.
bool IsInk(QRgb pixel, QRgb fill) {
  // Compares grey levels rather than testing for darkness. For example, the fill (210, 240, 210)
  // has qGray (2310 + 3840 + 1050) / 32 = 225, so only pixels whose grey level is below 185 count
  // as ink.
  return std::abs(qGray(pixel) - qGray(fill)) > 40;
}

// The rows and columns of the ink found in a rectangle.
struct TInk {
  // The fields start at opposite extremes so the first ink pixel sets all four edges. When Count
  // stays 0, Top is still INT_MAX and Bottom is still -1.
  int Count = 0, Top = INT_MAX, Bottom = -1, Left = INT_MAX, Right = -1;
  int Darkest = 255;
};
// Both edges of the area are included, as QRect's bottom() and right() are. The area must lie
// inside the image, because every pixel in it is read.
TInk InkIn(const QImage& image, const QRect& area, QRgb fill) {
  TInk ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (!IsInk(pixel, fill) || pixel == qRgb(255, 0, 0)) // text is never the frame's red
        continue;
      ++ink.Count;
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
      // Only the red channel is tracked. For the grey or black text these tests expect, red equals
      // the grey level that the data rows give.
      ink.Darkest = std::min(ink.Darkest, qRed(pixel));
    }
  return ink;
}

// A song whose "Strophe 1" has a three-line first slide and a one-line last
// slide in German and one slide in English; the current control rests on
// that first slide at order position 1.
struct TStepFixture {
  // Held through TRef, which the tests rely on to keep the song's control alive for the fixture's
  // lifetime.
  TRef<TItemControl> Current;
  TStepFixture() {
    auto* song = new TSong;
    song->Name = "Testlied";
    // The "\r\n" separators split the first slide into the three lines that the 3 * 14 height rows
    // and the three-line scan count on.
    song->SetVerses(2, 0, {"Erste Zeile\r\nZweite Zeile\r\nDritte Zeile", "Schluss"});
    song->SetVerses(2, 1, {"Only line"});
    song->SetOrder(0, "1");
    Current.Set(new TItemControl(song));
    // The fixture's state text is also the first "slide on screen" state used by the tests.
    // entryHeightsFollowTheSlides checks that measuring other states leaves it unchanged.
    QVERIFY(Current->SetStateText("0|1|0|2|0"));
  }
};

// Needs an exact colour match and scans every pixel. It returns false at once on an empty image.
bool HasPixel(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour)
        return true;
  return false;
}

// Taking the height from ViewMeasure makes the drawn entry exactly as tall as the list would make
// it. RGB32 has no alpha, and the fixed 11 px font keeps the ink checks less dependent on the
// platform's default font size.
QImage DrawEntry(const TItemControl* current, const std::string& state, bool selected, int width = 240) {
  QImage image(width, TStepListDelegate::ViewMeasure(current, state), QImage::Format_RGB32);
  image.fill(Qt::magenta); // anything left unpainted shows up
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  // The whole image is the entry's rectangle, so its pixel coordinates are the entry's own
  // coordinates.
  TStepListDelegate::ViewDraw(painter, image.rect(), current, state, selected);
  return image;
}

} // namespace

// Every test builds its own widgets. Tests that need a database swap the global System for a local
// one and restore it before that system is destroyed.
class WidgetsTest : public QObject {
  Q_OBJECT

private slots:
  // ---- Docking ----

  void dockedPanelsShowTheirHintAndIconAndTheLastOneIsCurrent() {
    TColumns c;
    // The tab captions match the tooltips given to MakePanel, in docking order.
    QCOMPARE(TabTexts(*c.Col3), QStringList({"Live", "Vorschau", "Designs"}));
    QCOMPARE(c.Col3->currentWidget(), c.Themes);
    QVERIFY(!c.Col3->tabIcon(2).isNull());
    QCOMPARE(c.Col3->tabToolTip(2), QString("Designs"));
    // The column's accessible name is its object name.
    QCOMPARE(c.Col3->accessibleName(), QString("Col3"));
    c.Host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.Host));
    QVERIFY(c.Themes->isVisible());
    Keep(c.Host.grab().toImage(), "columns.png");

    // Docking with no column hides the panel and frees its tab.
    TDockColumn::DockPanel(c.Preview, nullptr);
    // Only the undocked panel's tab goes, and the other two keep their order.
    QCOMPARE(TabTexts(*c.Col3), QStringList({"Live", "Designs"}));
    QVERIFY(!c.Preview->isVisible());
    // The hidden panel still has a parent, so it has not become a top-level window.
    QVERIFY(!c.Preview->isWindow());
    // Docking again appends the panel after the column's existing tab.
    TDockColumn::DockPanel(c.Preview, c.Col1);
    QCOMPARE(TabTexts(*c.Col1), QStringList({"Lieder", "Vorschau"}));
    QVERIFY(c.Preview->isVisible());
  }

  void droppingAColumnMovesItsActiveTabOnly_data() {
    // One row calls the drop handler directly, and the other goes through the events a real drop
    // would deliver. Both must end in the same layout.
    QTest::addColumn<bool>("throughEvents");
    QTest::newRow("drop handler") << false;
    QTest::newRow("drag enter and drop events") << true;
  }
  void droppingAColumnMovesItsActiveTabOnly() {
    QFETCH(bool, throughEvents);
    TColumns c;
    c.Host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.Host));
    // Kept before the move, because once Themes has moved, Col3 no longer has a tab at index 2.
    const QIcon themesIcon = c.Col3->tabIcon(2);

    if (throughEvents) {
      // The caller owns the payload that ColumnMimeData returns, so the unique_ptr deletes it
      // after the synthetic events have used it.
      std::unique_ptr<QMimeData> data(c.Col3->ColumnMimeData());
      QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(c.Col1, &enter);
      // sendEvent delivers at once, so the accepted flag can be read straight away. If the enter
      // were refused, a real drag would never get as far as the drop.
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(c.Col1, &drop);
      QVERIFY(drop.isAccepted());
    } else {
      c.Col1->ColDockDrop(c.Col3);
    }

    // Only Col3's current tab, Designs, moves. It is appended after Lieder and becomes current,
    // while Live and Vorschau stay behind.
    QCOMPARE(TabTexts(*c.Col1), QStringList({"Lieder", "Designs"}));
    QCOMPARE(c.Col1->widget(1), c.Themes);
    QCOMPARE(c.Col1->currentWidget(), c.Themes);
    // QIcon has no equality operator, so the icons are compared through their 16 px pictures.
    QCOMPARE(c.Col1->tabIcon(1).pixmap(16).toImage(), themesIcon.pixmap(16).toImage());
    QCOMPARE(TabTexts(*c.Col3), QStringList({"Live", "Vorschau"}));
    QCOMPARE(c.Themes->window(), &c.Host); // docked, never floating
    QVERIFY(c.Themes->isVisible());
  }

  void aColumnRefusesItselfAndForeignDrags() {
    TColumns c;
    // A column accepts another live column but refuses itself and null.
    QVERIFY(c.Col1->ColDockAccept(c.Col3));
    QVERIFY(!c.Col3->ColDockAccept(c.Col3));
    QVERIFY(!c.Col3->ColDockAccept(nullptr));

    // Dropping a column onto itself changes nothing, so its tabs keep their order.
    c.Col3->ColDockDrop(c.Col3);
    QCOMPARE(TabTexts(*c.Col3), QStringList({"Live", "Vorschau", "Designs"}));

    std::unique_ptr<QMimeData> own(c.Col3->ColumnMimeData());
    QDragEnterEvent enterSelf(QPoint(5, 5), Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Col3, &enterSelf);
    // The event path refuses a column's own payload just as ColDockAccept does.
    QVERIFY(!enterSelf.isAccepted());
    QDropEvent dropSelf(QPointF(5, 5), Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Col3, &dropSelf);
    QCOMPARE(TabTexts(*c.Col3), QStringList({"Live", "Vorschau", "Designs"}));

    QMimeData text;
    text.setText("Col3");
    // Plain text that happens to hold a column's object name resolves to no column, so only a
    // payload from ColumnMimeData counts.
    QCOMPARE(TDockColumn::ColumnFromMime(&text), nullptr);
    QDragEnterEvent enterText(QPoint(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Col1, &enterText);
    QVERIFY(!enterText.isAccepted());

    // A payload outliving its column names nothing.
    std::unique_ptr<QMimeData> stale;
    {
      TDockColumn gone;
      stale.reset(gone.ColumnMimeData());
      // The payload resolves to its column only while that column exists, and gives null once it
      // is destroyed.
      QCOMPARE(TDockColumn::ColumnFromMime(stale.get()), &gone);
    }
    QCOMPARE(TDockColumn::ColumnFromMime(stale.get()), nullptr);

    // An emptied column gives nothing more.
    c.Col1->ColDockDrop(c.Col3);
    // Worked trace: the drop on the unnumbered line just above moved Designs, leaving Vorschau
    // current. This drop moves Vorschau and the next moves Live, in that order, which empties
    // Col3.
    c.Col1->ColDockDrop(c.Col3);
    c.Col1->ColDockDrop(c.Col3);
    QCOMPARE(c.Col3->count(), 0);
    // A drop from the emptied column moves nothing, so Col1 keeps the four tabs in the order they
    // arrived.
    c.Col1->ColDockDrop(c.Col3);
    QCOMPARE(TabTexts(*c.Col1), QStringList({"Lieder", "Designs", "Vorschau", "Live"}));
  }

  void pressingATabAndDraggingStartsTheColumnDrag_data() {
    // Only the left button moving past the drag distance starts a drag. A 1 px jitter, or the
    // right button at any distance, must not.
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("drags");
    // Four pixels past startDragDistance, so the move clearly crosses the threshold on any
    // platform setting.
    const int far = QApplication::startDragDistance() + 4;
    QTest::newRow("left, far") << Qt::LeftButton << far << 1;
    QTest::newRow("left, a jitter") << Qt::LeftButton << 1 << 0;
    QTest::newRow("right, far") << Qt::RightButton << far << 0;
  }
  void pressingATabAndDraggingStartsTheColumnDrag() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, distance);
    QFETCH(int, drags);
    TColumns c;
    c.Host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.Host));
    QTabBar* bar = c.Col3->tabBar();
    const QPoint start = bar->tabRect(0).center();
    QTest::mousePress(bar, button, Qt::NoModifier, start);
    if (button == Qt::LeftButton)
      QCOMPARE(c.Col3->currentIndex(), 0); // the press still picks the tab
    // The move is built by hand so that its buttons() reports the held button, which is what lets
    // the column tell a left-button drag from a right-button one.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(distance, 0)), bar->mapToGlobal(QPointF(start)),
                     Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The drag must start during the move and before the release, so the count is checked here.
    QCOMPARE(c.Col3->Drags, drags);
    QTest::mouseRelease(bar, button, Qt::NoModifier, start + QPoint(distance, 0));
    // The drag belongs to the column whose tab was pressed, so Col1 records none.
    QCOMPARE(c.Col1->Drags, 0);
  }

  void tabsShowOnlyIconsWithoutTabCaptions() {
    QTemporaryDir dir;
    // The previous System is restored inside the block, before the local system is destroyed, so
    // the global never points at a dead object.
    TSystem* previous = System;
    {
      TSystem system(QDir(dir.path()).filePath("DB.db").toStdString());
      system.ShowTabCaptions = false;
      System = &system;
      TColumns c;
      // With captions off, the caption is empty and tabs are told apart by icon and tooltip. The
      // hint survives as the tooltip.
      QCOMPARE(TDockColumn::ColGetDockCaption(c.Themes), QString());
      QCOMPARE(TabTexts(*c.Col3), QStringList({"", "", ""}));
      QVERIFY(!c.Col3->tabIcon(0).isNull());
      QCOMPARE(c.Col3->tabToolTip(0), QString("Live"));
      // A tab that moves between columns stays captionless and keeps its icon.
      c.Col1->ColDockDrop(c.Col3);
      QCOMPARE(TabTexts(*c.Col1), QStringList({"", ""}));
      QVERIFY(!c.Col1->tabIcon(1).isNull());
      c.Host.show();
      QVERIFY(QTest::qWaitForWindowExposed(&c.Host));
      Keep(c.Host.grab().toImage(), "columns_icons_only.png");
      System = previous;
    }
    QCOMPARE(System, previous);
  }

  // ---- Step lists ----

  void entryHeightsFollowTheSlides_data() {
    // Worked heights, as the row names read them: 14 px per slide line, 10 for the body, 23 for a
    // title band and 5 for an end. So three lines with a band give 42 + 10 + 23 = 75, and one last
    // line gives 14 + 10 + 5 = 29. A missing control or a title step gives just 23.
    QTest::addColumn<bool>("song");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("height");
    QTest::newRow("first slide, three lines, title band") << true << "0|1|0|2|0" << 3 * 14 + 10 + 23;
    QTest::newRow("last slide, one line") << true << "0|1|0|2|1" << 1 * 14 + 10 + 5;
    QTest::newRow("only slide of a language: band and end") << true << "3|1|0|2|0" << 14 + 10 + 23 + 5;
    QTest::newRow("title step") << true << "0|0|0|-1|0" << 23;
    QTest::newRow("slide beyond the list") << true << "0|1|0|2|7" << 14 + 10;
    QTest::newRow("no control") << false << "0|1|0|2|0" << 23;
  }
  void entryHeightsFollowTheSlides() {
    QFETCH(bool, song);
    QFETCH(QString, state);
    QFETCH(int, height);
    TStepFixture f;
    const TItemControl* current = song ? f.Current.Get() : nullptr;
    QCOMPARE(TStepListDelegate::ViewMeasure(current, state.toStdString()), height);
    // Measuring is read-only: the control the view shows keeps its state text.
    QCOMPARE(f.Current->StateText(), std::string("0|1|0|2|0")); // the view's control is untouched
  }

  void aStepListLaysOutItsEntriesAtTheirHeights() {
    TStepFixture f;
    TLibraryList list;
    list.setObjectName("LiveviewList");
    // The delegate asks the lambda for the control on every measure and paint, so it always sees
    // whatever f.Current holds at that moment.
    list.setItemDelegate(new TStepListDelegate([&f]() { return f.Current.Get(); }, &list));
    list.FillNames({"0|1|0|2|0", "0|1|0|2|1", "0|2|0|2|0", "0|2|0|2|1"});
    list.resize(260, 300);
    // Row 3 is current, so it is drawn selected with the red frame that the final pixel check
    // looks for.
    list.setCurrentRow(3);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // 75 = 3 * 14 + 10 + 23 and 29 = 14 + 10 + 5, the same heights ViewMeasure gives for these two
    // states.
    QCOMPARE(list.visualItemRect(list.item(0)).height(), 75);
    QCOMPARE(list.visualItemRect(list.item(1)).height(), 29);
    // The entries sit edge to edge with no spacing between rows.
    QCOMPARE(list.visualItemRect(list.item(1)).top(), list.visualItemRect(list.item(0)).bottom() + 1);
    // Entries stretch across the viewport, to within two pixels of its width.
    QVERIFY(list.visualItemRect(list.item(0)).width() >= list.viewport()->width() - 2);

    const QImage shot = list.viewport()->grab().toImage();
    Keep(shot, "steplist.png");
    const QRect current = list.visualItemRect(list.item(0));
    // The grab is in device pixels, so each logical position is multiplied by the ratio before it
    // is read.
    const qreal dpr = shot.devicePixelRatio();
    // The body of the first entry begins below its 23 px band, at y 25. Eight pixels into it, the
    // green fill of the slide on screen shows.
    QCOMPARE(Pixel(shot, int(3 * dpr), int((current.top() + 33) * dpr)), QColor(210, 240, 210));
    const QRect selected = list.visualItemRect(list.item(3));
    // Two pixels in from the left is where the red frame runs, as the drawn-entry test checks on x
    // = 2.
    QCOMPARE(Pixel(shot, int((selected.left() + 2) * dpr), int((selected.top() + 10) * dpr)), QColor(255, 0, 0));
  }

  void entriesAreDrawnInTheColoursOfTheirOccurrence_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("band"); // invalid: no title band
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("text"); // grey level of the text
    // A default QColor is invalid, and the test uses that to mean no title band.
    const QColor none;
    QTest::newRow("the slide on screen") << "0|1|0|2|0" << false << QColor(160, 180, 160) << QColor(210, 240, 210) << 0;
    QTest::newRow("same occurrence, selected") << "0|1|0|2|1" << true << none << QColor(245, 255, 245) << 0;
    QTest::newRow("same occurrence") << "0|1|0|2|1" << false << none << QColor(245, 255, 245) << 100;
    QTest::newRow("other position") << "0|2|0|2|0" << false << QColor(200, 200, 200) << QColor(255, 255, 255) << 150;
    QTest::newRow("da capo pass, selected") << "0|1|1|2|0" << true << QColor(200, 200, 200) << QColor(255, 255, 255) << 0;
  }
  void entriesAreDrawnInTheColoursOfTheirOccurrence() {
    QFETCH(QString, state);
    QFETCH(bool, selected);
    QFETCH(QColor, band);
    QFETCH(QColor, fill);
    QFETCH(int, text);
    TStepFixture f;
    const QImage image = DrawEntry(f.Current.Get(), state.toStdString(), selected);
    const int w = image.width(), h = image.height();
    // Magenta was the starting fill in DrawEntry, so any surviving pixel is one the delegate never
    // painted.
    QVERIFY(!HasPixel(image, QColor(Qt::magenta))); // every pixel painted

    // Without a band the body starts two pixels down. With one, the band occupies y 1 to 22 inside
    // a white top row, and the body starts at 25.
    int bodyTop = 2;
    if (band.isValid()) {
      QCOMPARE(Pixel(image, 8, 12), band);
      // The band's outline colour appears on both side columns and on rows 1 and 22, with row 0
      // left white.
      QCOMPARE(Pixel(image, 0, 12), QColor(140, 150, 140));
      QCOMPARE(Pixel(image, w - 1, 12), QColor(140, 150, 140));
      QCOMPARE(Pixel(image, 60, 1), QColor(140, 150, 140));
      QCOMPARE(Pixel(image, 60, 22), QColor(140, 150, 140));
      QCOMPARE(Pixel(image, 60, 0), QColor(Qt::white));
      bodyTop = 25;
    }
    const QColor red(255, 0, 0);
    // The fill reaches x 3 and x w - 4. Column 1 and the bottom row are white margin outside the
    // body.
    QCOMPARE(Pixel(image, 3, bodyTop + 6), fill);
    QCOMPARE(Pixel(image, w - 4, bodyTop + 6), fill);
    QCOMPARE(Pixel(image, 1, bodyTop + 6), QColor(Qt::white));
    QCOMPARE(Pixel(image, 40, h - 1), QColor(Qt::white));
    // The red frame runs on the body's outermost pixels.
    const QList<QPoint> frame{{2, bodyTop + 6}, {w - 3, bodyTop + 6}, {40, bodyTop}, {40, h - 3}};
    for (const QPoint& p : frame)
      QCOMPARE(Pixel(image, p.x(), p.y()), selected ? red : fill);

    // The scan covers just inside the frame. For the default width of 240 that is x 3 to 236, and
    // y from bodyTop + 1 down to h - 4.
    const TInk ink = InkIn(image, QRect(3, bodyTop + 1, w - 6, h - bodyTop - 4), fill.rgb());
    QVERIFY(ink.Count > 0);
    QCOMPARE(ink.Darkest, text);
    // Text starts at least 7 px in and 3 px below the body's top, so it never touches the frame.
    QVERIFY(ink.Left >= 7);
    QVERIFY(ink.Top >= bodyTop + 3);
  }

  void slideLinesSitFourteenPixelsApart() {
    TStepFixture f;
    const QImage image = DrawEntry(f.Current.Get(), "0|1|0|2|0", false);
    const QRgb fill = qRgb(210, 240, 210);
    // The first slide state has a title band, so its body starts at 25.
    const int bodyTop = 25;
    for (int i = 0; i < 3; ++i) {
      // Line i occupies rows 28 + 14 * i to 41 + 14 * i: 28, 42 and 56 for the three lines.
      const int top = bodyTop + 3 + 14 * i;
      const TInk line = InkIn(image, QRect(3, top, image.width() - 6, 14), fill);
      QVERIFY2(line.Count > 0, qPrintable(QString("line %1").arg(i)));
      QVERIFY(line.Left >= 7 && line.Left <= 9);
    }
    // Below the three lines there is no ink. For this entry h = 75, so the band checked is 75 - 25
    // - 3 - 42 - 3 = 2 rows, y 70 and 71.
    QCOMPARE(InkIn(image, QRect(3, bodyTop + 3 + 42, image.width() - 6, image.height() - bodyTop - 3 - 42 - 3), fill)
                 .Count,
             0);
  }

  void theTitleBandIsBoldForTheSameOccurrenceAndMarksEnglish() {
    TStepFixture f;
    const QRgb band = qRgb(200, 200, 200), greenBand = qRgb(160, 180, 160);
    // The title's text area is x 10 to 209 and y 3 to 21, inside the band's outline.
    const QRect title(10, 3, 200, 19);
    // Ink is measured against each entry's own band colour: green for the slide on screen, grey
    // for the others.
    const TInk same = InkIn(DrawEntry(f.Current.Get(), "0|1|0|2|0", false), title, greenBand);
    const TInk other = InkIn(DrawEntry(f.Current.Get(), "0|2|0|2|0", false), title, band);
    const TInk english = InkIn(DrawEntry(f.Current.Get(), "3|2|0|2|0", false), title, band);
    QVERIFY(other.Count > 0);
    // The title starts well inside the band, at x 20 or more and y 5 or more.
    QVERIFY(other.Left >= 20);
    QVERIFY(other.Top >= 5);
    QVERIFY(same.Right > other.Right);   // bold is wider
    QVERIFY(english.Right > other.Right + 10); // " (en)" follows the name
    QCOMPARE(other.Darkest, 0);
  }

  // ---- Design tiles ----

  void tilesDrawCardCaptionAndStretchedPicture_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("card");
    QTest::newRow("selected") << true << QColor(180, 200, 255);
    QTest::newRow("not selected") << false << QColor(230, 255, 255);
  }
  void tilesDrawCardCaptionAndStretchedPicture() {
    QFETCH(bool, selected);
    QFETCH(QColor, card);
    // Four different corner colours show, after stretching, that the picture keeps its orientation
    // and reaches every corner of its area.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 0));
    // 100 by 95 is a tile's size in a 400 px list with four columns.
    const int w = 100, h = 95;
    const QImage tile = DrawTile(w, h, "Blau", &picture, selected).toImage();
    QCOMPARE(tile.size(), QSize(w, h));

    struct TProbe {
      int X, Y;
      QColor Colour;
    };
    const QColor white(Qt::white), black(Qt::black);
    // From each edge inwards the probes check white, then a black outline, then the card colour.
    // The picture runs from (4, 19) to (w - 6, h - 6), below the caption strip.
    const QList<TProbe> probes{
        {0, 0, white},          {w - 1, h - 1, white},       {w - 2, 50, white},     {50, h - 2, white},
        {1, 50, black},         {w - 3, 50, black},          {50, 1, black},         {50, h - 3, black},
        {3, 50, card},          {50, h - 4, card},           {w - 5, 50, card},      {50, h - 5, card},
        {4, 19, QColor(255, 0, 0)}, {w - 6, 19, QColor(0, 255, 0)}, {4, h - 6, QColor(0, 0, 255)},
        {w - 6, h - 6, QColor(255, 255, 0)}};
    for (const TProbe& p : probes)
      QVERIFY2(Pixel(tile, p.X, p.Y) == p.Colour,
               qPrintable(QString("(%1, %2) is %3").arg(p.X).arg(p.Y).arg(Pixel(tile, p.X, p.Y).name())));

    // The caption is what differs from a tile without one.
    const QImage uncaptioned = DrawTile(w, h, "", &picture, selected).toImage();
    // Each pixel that differs from the uncaptioned tile grows this rectangle with |=, giving the
    // caption's bounding box.
    QRect caption;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (tile.pixel(x, y) != uncaptioned.pixel(x, y))
          caption |= QRect(x, y, 1, 1);
    QVERIFY(!caption.isEmpty());
    // The caption starts 5 to 7 px in and stays within rows 3 to 18, above the picture at 19.
    QVERIFY(caption.left() >= 5 && caption.left() <= 7);
    QVERIFY(caption.top() >= 3);
    QVERIFY(caption.bottom() < 19);

    // With no picture, the card colour fills the place where the picture would be.
    const QImage bare = DrawTile(w, h, "Blau", nullptr, selected).toImage();
    QCOMPARE(Pixel(bare, 50, 50), card);
    QCOMPARE(Pixel(bare, 4, 19), card);
  }

  void tileHeightFollowsColumnsAndWidth_data() {
    // The per-column widths 100, 200 and 400 give heights 95, 170 and 320. The 401 / 3 and 130 / 4
    // rows check that a non-whole result is cut down to an integer rather than rounded up.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("height");
    QTest::newRow("four in 400") << 400 << 4 << 95;
    QTest::newRow("two in 400") << 400 << 2 << 170;
    QTest::newRow("one in 400") << 400 << 1 << 320;
    QTest::newRow("three in 401, truncated") << 401 << 3 << 120;
    QTest::newRow("four in 130, truncated") << 130 << 4 << 44;
  }
  void tileHeightFollowsColumnsAndWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, height);
    QCOMPARE(ThemeTileHeight(width, columns), height);
  }

  void thumbSizeFourInAList400Wide() {
    TLibraryList list;
    list.setObjectName("ThemeList");
    list.setFrameShape(QFrame::NoFrame);
    list.setItemDelegate(new TThemeTileDelegate(&list));
    list.FillNames({"A", "B", "C", "D", "E", "F"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Called again once the width has settled, because the grid follows the viewport width at the
    // time of the call.
    ThemeThumbsizeChange(&list, 4);
    // Adding the scroll bar's width makes the viewport exactly 400 px whether or not the bar
    // shows.
    list.resize(400 + list.verticalScrollBar()->sizeHint().width(), 300);
    QApplication::processEvents();
    QCOMPARE(list.viewport()->width(), 400);
    ThemeThumbsizeChange(&list, 4);
    QCOMPARE(list.gridSize().height(), 95);
    QApplication::processEvents();
    // With four columns the grid steps by 99 px (4 * 99 = 396), so item 3 sits at x 297. Item 4
    // wraps onto a second row at y 95.
    QCOMPARE(list.visualItemRect(list.item(3)), QRect(297, 0, 99, 95));
    QCOMPARE(list.visualItemRect(list.item(4)), QRect(0, 95, 99, 95));
    ThemeThumbsizeChange(&list, 2);
    QApplication::processEvents();
    // With two columns the cells are 199 px wide and 170 px high.
    QCOMPARE(list.visualItemRect(list.item(1)), QRect(199, 0, 199, 170));
  }

  void designTilesShowTheDesignsBackground() {
    QTemporaryDir dir;
    TSystem* previous = System;
    {
      TSystem system(QDir(dir.path()).filePath("DB.db").toStdString());
      System = &system;
      system.Start();
      auto* gradient = new TGradient;
      // Both ends of the gradient are the same colour, so the design's thumbnail is one flat
      // colour.
      gradient->ColorA = RGBA(0, 0, 1, 1);
      gradient->ColorB = RGBA(0, 0, 1, 1);
      TRef<TTheme> design(new TTheme);
      design->Name = "Blau";
      design->SetBackground(gradient);
      system.Database->Save(gradient);
      system.Database->Save(design.Get());
      const int64_t gradientGuid = gradient->GUID;
      // The background of the standard design, which tiles fall back on.
      TTextureMedia* standard = system.Design.As<TTheme>()->GetBackground();
      QVERIFY(standard);

      TLibraryList list;
      list.setObjectName("ThemeList");
      list.setFrameShape(QFrame::NoFrame);
      list.setItemDelegate(new TThemeTileDelegate(&list));
      TSearchList entries;
      // The entries are a real design, a separator with no reference, and a reference to a GUID
      // that was never saved.
      entries.push_back({"Blau", std::make_unique<TDBRef>(nullptr, design->GUID)});
      entries.push_back({"--- Tags ---", nullptr});
      entries.push_back({"Verloren", std::make_unique<TDBRef>(nullptr, 987654321)});
      list.FillList(std::move(entries));

      TTextureMedia* blue = ThemeTileMedium(list, 0);
      QVERIFY(blue);
      QCOMPARE(blue->GUID, gradientGuid);
      // The resolved medium is stored in the row's reference and returned unchanged on the next
      // call, without another lookup.
      QCOMPARE(list.Ref(0)->Target(), blue); // kept for later paints
      QCOMPARE(ThemeTileMedium(list, 0), blue);
      QCOMPARE(ThemeTileMedium(list, 1), nullptr);
      // A reference that cannot be resolved falls back to the standard background and stays
      // unresolved.
      QCOMPARE(ThemeTileMedium(list, 2), standard);
      QCOMPARE(list.Ref(2)->Target(), nullptr);

      list.show();
      QVERIFY(QTest::qWaitForWindowExposed(&list));
      ThemeThumbsizeChange(&list, 2);
      // A 401 px viewport with two columns gives tiles 200 wide and 170 high, as the row "three in
      // 401, truncated" and the item rects show.
      list.resize(401 + list.verticalScrollBar()->sizeHint().width(), 400);
      QApplication::processEvents();
      QCOMPARE(list.viewport()->width(), 401);
      ThemeThumbsizeChange(&list, 2);
      list.setCurrentRow(0);
      QApplication::processEvents();
      // The grab is converted to RGB32 so that pixel() reads plain red, green and blue values for
      // the comparisons.
      const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      Keep(shot, "themelist.png");
      QCOMPARE(shot.size(), QSize(401, 400));

      // The thumbnail rows are read as three bytes per pixel in blue, green, red order, so the
      // bytes are reversed into a QColor.
      const auto thumbnailAt = [](TTextureMedia* medium, int x, int y) {
        const TBitmap* t = medium->GetThumbnail();
        const uint8_t* p = t->Row(y) + x * 3;
        return QColor(p[2], p[1], p[0]);
      };
      // Tile 0 at (0, 0), tile 1 at (200, 0), tile 2 at (0, 170); each 200 x 170.
      QCOMPARE(Pixel(shot, 4, 19), thumbnailAt(blue, 0, 0));
      QCOMPARE(Pixel(shot, 100, 100), thumbnailAt(blue, 0, 0)); // one colour all over
      QVERIFY(Pixel(shot, 100, 100).blue() > 200 && Pixel(shot, 100, 100).red() < 50);
      // Row 0 is current, so its card takes the selected colour that the tile drawing test
      // expects.
      QCOMPARE(Pixel(shot, 50, 170 - 4), QColor(180, 200, 255));
      // The separator's tile shows the unselected card colour and no picture.
      QCOMPARE(Pixel(shot, 300, 100), QColor(230, 255, 255)); // the separator: no picture
      QCOMPARE(Pixel(shot, 4, 170 + 19), thumbnailAt(standard, 0, 0));
      // (194, 334) is (w - 6, h - 6) of tile 2, the picture's bottom-right corner. It shows the
      // thumbnail's pixel (119, 89), so the thumbnail is stretched to fill the picture area.
      QCOMPARE(Pixel(shot, 194, 170 + 164), thumbnailAt(standard, 119, 89));
      // The two thumbnail corners differ, so the two checks above really tell the corners apart.
      QVERIFY(thumbnailAt(standard, 0, 0) != thumbnailAt(standard, 119, 89));
      System = previous;
    }
    QCOMPARE(System, previous);
  }

  // ---- Icons ----

  void everyIconTheWindowUsesIsDrawnAtEachSize() {
    // These are the indexes the window uses. Of the ones left out, only 8 (and -1) are checked to
    // give a null icon.
    const QList<int> used{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    // Each icon gets a 36 px column. The rows hold the 32, 24 and 16 px pictures, one above the
    // other.
    QImage strip(used.size() * 36, 36 + 28 + 20, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    QSet<QByteArray> distinct;
    for (int i = 0; i < used.size(); ++i) {
      const QIcon icon = HalvynIcon(used[i]);
      QVERIFY2(!icon.isNull(), qPrintable(QString("icon %1").arg(used[i])));
      for (int size : {16, 24, 32}) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        int drawn = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(drawn > size, qPrintable(QString("icon %1 at %2 px is nearly empty").arg(used[i]).arg(size)));
      }
      const QImage big = icon.pixmap(32).toImage();
      // The raw bytes of the 32 px picture serve as a set key, so two icons with identical
      // pictures collapse into one entry.
      distinct.insert(QByteArray(reinterpret_cast<const char*>(big.constBits()), big.sizeInBytes()));
      painter.drawPixmap(i * 36 + 2, 2, icon.pixmap(32));
      painter.drawPixmap(i * 36 + 6, 38, icon.pixmap(24));
      painter.drawPixmap(i * 36 + 10, 66, icon.pixmap(16));
    }
    painter.end();
    Keep(strip, "icons.png");
    QCOMPARE(distinct.size(), used.size()); // no two indexes share a picture
    QVERIFY(HalvynIcon(8).isNull());
    QVERIFY(HalvynIcon(-1).isNull());
  }
};

QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"
