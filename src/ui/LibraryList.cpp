/*
 * Fills a list widget with named rows whose references sit in FRefs at the same index. It also
 * carries the application's selection drag in and out of the list. The drag payload is only a
 * marker format with no data; what moves is whatever the selection holds once OnDragStart returns.
 * Incoming drags go to OnDropFiles when they carry local files, and otherwise to OnAccept and
 * OnDrop.
 */
#include "ui/LibraryList.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QScrollBar>

namespace halvyn {

const char* const SelectionMime = "application/x-halvyn-selection";

TLibraryList::TLibraryList(QWidget* parent) : QListWidget(parent) {}

void TLibraryList::FillList(TSearchList entries) {
  // Row and scroll position are kept by number. If row 5 was selected and 3 new entries arrive, no
  // row is set; a scroll value of 200 with a new maximum of 120 becomes 120.
  const int selected = currentRow();
  const int top = verticalScrollBar()->value();
  // The old references go before the new entries come.
  clear();
  FRefs.clear();
  for (TSearchEntry& entry : entries) {
    addItem(QString::fromStdString(entry.Name));
    FRefs.push_back(std::move(entry.Ref));
  }
  if (selected >= 0 && selected < count())
    setCurrentRow(selected);
  verticalScrollBar()->setValue(std::min(top, verticalScrollBar()->maximum()));
}

void TLibraryList::FillNames(const std::vector<std::string>& names) {
  TSearchList entries;
  for (const std::string& name : names)
    entries.push_back({name, nullptr});
  FillList(std::move(entries));
}

TDBRef* TLibraryList::Ref(int row) const {
  if (row < 0 || row >= static_cast<int>(FRefs.size()))
    return nullptr;
  return FRefs[static_cast<size_t>(row)].get();
}

std::vector<int> TLibraryList::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < count(); ++row)
    if (item(row)->isSelected())
      rows.push_back(row);
  return rows;
}

int TLibraryList::FocusedRow() const { return currentRow(); }

void TLibraryList::mousePressEvent(QMouseEvent* event) {
  // A right click selects the entry under it before Pressed is emitted, so a context menu acts on
  // that entry.
  if (event->button() == Qt::RightButton) {
    // The entry under the mouse becomes the selected one; none below the last.
    QListWidgetItem* under = itemAt(event->position().toPoint());
    if (under) {
      setCurrentItem(under, QItemSelectionModel::ClearAndSelect);
    } else {
      clearSelection();
      setCurrentRow(-1);
    }
    viewport()->update();
    emit Pressed();
    return;
  }
  QListWidget::mousePressEvent(event);
  viewport()->update();
  emit Pressed();
}

} // namespace halvyn

namespace halvyn {

void StartSelectionDrag(QObject* source) {
  auto* drag = new QDrag(source);
  auto* data = new QMimeData;
  // The empty payload only marks this as a selection drag. exec runs until the drag ends.
  data->setData(SelectionMime, QByteArray());
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

void TLibraryList::startDrag(Qt::DropActions) {
  // Without OnDragStart nothing is put into the selection, so no drag starts.
  if (!OnDragStart)
    return;
  OnDragStart();
  StartSelectionDrag(this);
}

namespace {
// The local files and folders a drop from outside carries.
std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  // A selection drag is never taken as files, even when it carries URLs.
  if (data->hasFormat(SelectionMime) || !data->hasUrls())
    return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      paths.push_back(url.toLocalFile().toStdString());
  return paths;
}
} // namespace

void TLibraryList::dragEnterEvent(QDragEnterEvent* event) {
  // Local files are tested first, and without the source check, so a file drop reaches OnDropFiles
  // whatever its source.
  if (OnDropFiles && !LocalPaths(event->mimeData()).empty()) {
    event->acceptProposedAction();
    return;
  }
  // A drag is refused by the list it came from and by lists that take nothing.
  if (event->mimeData()->hasFormat(SelectionMime) && event->source() != this && OnAccept && OnAccept(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TLibraryList::dragMoveEvent(QDragMoveEvent* event) {
  if (OnDropFiles && !LocalPaths(event->mimeData()).empty()) {
    event->acceptProposedAction();
    return;
  }
  if (event->mimeData()->hasFormat(SelectionMime) && event->source() != this && OnAccept && OnAccept(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TLibraryList::dropEvent(QDropEvent* event) {
  // URLs that are not local files leave paths empty, so the drop falls through to the selection
  // test.
  if (OnDropFiles) {
    const std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (!paths.empty()) {
      event->acceptProposedAction();
      OnDropFiles(paths);
      return;
    }
  }
  if (event->mimeData()->hasFormat(SelectionMime) && event->source() != this && OnAccept &&
      OnAccept(event->source()) && OnDrop) {
    event->acceptProposedAction();
    OnDrop();
  }
}

} // namespace halvyn
