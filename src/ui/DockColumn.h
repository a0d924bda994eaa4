// A column of the main window: a tab widget into which tab panels are docked.
// A panel's hint (tool tip) is its tab's caption and its "tag" property the
// index of its tab's icon (Icons.h).
//
// The operator moves panels between columns by dragging: pressing on a
// column's tab bar and dragging carries the whole column (MIME type
// ColumnMimeType, payload naming the column); another column accepts it and,
// on drop, takes the dragged column's current panel. A panel always sits in
// a column or is hidden; it never floats as a window of its own.
#pragma once

#include <QTabWidget>

#include <QPoint>

class QMimeData;

namespace halvyn {

class TDockColumn : public QTabWidget {
  Q_OBJECT
public:
  // The MIME type of a column being dragged.
  static const char* const ColumnMimeType;

  explicit TDockColumn(QWidget* parent = nullptr);
  ~TDockColumn() override;

  // Shows the panel as the current tab of the column, taking it out of the
  // column it sat in before; with no column the panel leaves its column and
  // is hidden. The tab's caption is ColGetDockCaption, its icon the panel's tag.
  static void DockPanel(QWidget* panel, TDockColumn* column);
  // The caption of a docked panel's tab: its hint while ShowTabCaptions is on
  // (the system's setting; on without a system object), otherwise empty.
  static QString ColGetDockCaption(const QWidget* panel);

  // Whether a drop of that column is taken here: any column but this one.
  bool ColDockAccept(const TDockColumn* source) const;
  // Takes the dragged column's current panel into this column. Nothing for
  // this column itself, no column, or a column without panels.
  void ColDockDrop(TDockColumn* source);

  // The drag payload naming this column, and the live column a payload names
  // (nullptr for another type or a column that is gone).
  QMimeData* ColumnMimeData() const;
  static TDockColumn* ColumnFromMime(const QMimeData* data);

protected:
  // Runs the drag of this column; blocks until it is dropped or cancelled.
  virtual void StartColumnDrag();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  QPoint FPressPos;
  bool FPressed = false;
};

} // namespace halvyn
