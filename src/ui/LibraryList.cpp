#include "ui/LibraryList.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace halvyn {

TLibraryList::TLibraryList(QWidget* parent) : QListWidget(parent) {}

void TLibraryList::FillList(TSearchList entries) {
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
