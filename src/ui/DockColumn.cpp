/*
 * Keeps a registry of the live columns, so that a drag payload can carry a column's address as
 * text and be turned back only into a column that still exists. Pressing the left button on a
 * column's tab bar and moving past the platform's drag distance starts a move drag of the whole
 * column. Every other column accepts a payload that resolves to a different live column and, on
 * drop, pulls in that column's current panel through DockPanel. DockPanel takes a panel out of the
 * tab widget holding it before adding it elsewhere, so a panel sits in one column at a time.
 */
#include "ui/DockColumn.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>
#include <vector>

#include "app/USystem.h"
#include "ui/Icons.h"

namespace halvyn {

const char* const TDockColumn::ColumnMimeType = "application/x-halvyn-dock-column";

namespace {

// The live columns. A drag payload names its column by address; only an
// address found here is ever used, so a stale or forged payload names nothing.
std::vector<TDockColumn*>& Columns() {
  // A function-local static is built on first use. The constructor adds each column here and the
  // destructor removes it again, so the list holds exactly the columns alive now.
  static std::vector<TDockColumn*> columns;
  return columns;
}

// The tab widget a panel is docked in: the page stack's owner.
QTabWidget* ColumnOf(QWidget* panel) {
  // A QTabWidget keeps its pages in an internal QStackedWidget. A docked panel's parent is
  // therefore that stack, and the stack's parent is the tab widget; any other parent means the
  // panel is in no column.
  QWidget* stack = panel->parentWidget();
  if (!qobject_cast<QStackedWidget*>(stack))
    return nullptr;
  return qobject_cast<QTabWidget*>(stack->parentWidget());
}

} // namespace

TDockColumn::TDockColumn(QWidget* parent) : QTabWidget(parent) {
  Columns().push_back(this);
  setAcceptDrops(true);
  // Columns are narrow: tabs keep their full caption and scroll.
  setUsesScrollButtons(true);
  setElideMode(Qt::ElideNone);
  tabBar()->installEventFilter(this);
  // The accessible name follows every later change of the object name.
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) { setAccessibleName(name); });
}

TDockColumn::~TDockColumn() {
  auto& columns = Columns();
  columns.erase(std::remove(columns.begin(), columns.end(), this), columns.end());
}

QString TDockColumn::ColGetDockCaption(const QWidget* panel) {
  // Without a system object, captions are shown.
  const bool show = System ? System->ShowTabCaptions : true;
  return show ? panel->toolTip() : QString();
}

void TDockColumn::DockPanel(QWidget* panel, TDockColumn* column) {
  if (!panel)
    return;
  if (QTabWidget* old = ColumnOf(panel)) {
    // Docking into the column that already holds the panel only makes it current. Removing and
    // re-adding it would move its tab to the end.
    if (old == column && column->indexOf(panel) >= 0) {
      column->setCurrentWidget(panel);
      panel->setVisible(true);
      return;
    }
    old->removeTab(old->indexOf(panel));
  }
  if (!column) {
    panel->setVisible(false);
    return;
  }
  // addTab moves the panel into this column's page stack. The tag property selects the icon, for
  // example tag 3 gives HalvynIcon(3).
  const int index = column->addTab(panel, HalvynIcon(panel->property("tag").toInt()), ColGetDockCaption(panel));
  // The hint stays reachable when captions are off: on hover and for screen readers.
  column->setTabToolTip(index, panel->toolTip());
  column->tabBar()->setAccessibleTabName(index, panel->toolTip());
  column->setCurrentIndex(index);
  panel->setVisible(true);
}

bool TDockColumn::ColDockAccept(const TDockColumn* source) const { return source && source != this; }

void TDockColumn::ColDockDrop(TDockColumn* source) {
  if (!ColDockAccept(source))
    return;
  QWidget* panel = source->currentWidget();
  if (!panel)
    return;
  DockPanel(panel, this);
}

QMimeData* TDockColumn::ColumnMimeData() const {
  auto* data = new QMimeData;
  // The address is written as decimal text. It is only ever compared against the registry, never
  // dereferenced from the payload.
  data->setData(ColumnMimeType, QByteArray::number(reinterpret_cast<quintptr>(this)));
  return data;
}

TDockColumn* TDockColumn::ColumnFromMime(const QMimeData* data) {
  if (!data || !data->hasFormat(ColumnMimeType))
    return nullptr;
  bool ok = false;
  // Text that is not a number leaves ok false, and no column is named.
  const quintptr address = data->data(ColumnMimeType).toULongLong(&ok);
  if (!ok)
    return nullptr;
  for (TDockColumn* column : Columns())
    if (reinterpret_cast<quintptr>(column) == address)
      return column;
  return nullptr;
}

void TDockColumn::StartColumnDrag() {
  auto* drag = new QDrag(this);
  drag->setMimeData(ColumnMimeData());
  const int current = currentIndex();
  if (current >= 0 && !tabIcon(current).isNull())
    drag->setPixmap(tabIcon(current).pixmap(24, 24));
  // The QDrag is parented to this column, and exec runs the drag loop until drop or cancel.
  drag->exec(Qt::MoveAction);
}

bool TDockColumn::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tabBar())
    return QTabWidget::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only a left-button press arms a drag. The position is kept so the move distance can be
    // measured from it.
    FPressed = mouse->button() == Qt::LeftButton;
    FPressPos = mouse->position().toPoint();
    break; // the tab bar still switches to the pressed tab
  }
  case QEvent::MouseMove: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The distance is measured as a Manhattan distance. With a drag distance of 10, a press at
    // (5,5) followed by a move to (12,9) gives 7+4=11 and starts the drag.
    if (FPressed && (mouse->buttons() & Qt::LeftButton) &&
        (mouse->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
      FPressed = false;
      StartColumnDrag();
      // Consuming this move keeps the tab bar from also acting on it.
      return true;
    }
    break;
  }
  case QEvent::MouseButtonRelease:
    // Releasing the button disarms the drag, so a later move without a press starts nothing.
    FPressed = false;
    break;
  default:
    break;
  }
  // Every other event reaches the tab bar unchanged.
  return false;
}

void TDockColumn::dragEnterEvent(QDragEnterEvent* event) {
  // A foreign payload, a column that is gone, or this column itself is refused here. The cursor
  // then shows that no drop is possible.
  if (ColDockAccept(ColumnFromMime(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TDockColumn::dragMoveEvent(QDragMoveEvent* event) {
  // Move events are checked the same way, because an ignored move refuses the drop at that
  // position.
  if (ColDockAccept(ColumnFromMime(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TDockColumn::dropEvent(QDropEvent* event) {
  // The payload is resolved again at the drop, and only a live column other than this one is
  // taken.
  TDockColumn* source = ColumnFromMime(event->mimeData());
  if (!ColDockAccept(source)) {
    event->ignore();
    return;
  }
  ColDockDrop(source);
  event->acceptProposedAction();
}

} // namespace halvyn
