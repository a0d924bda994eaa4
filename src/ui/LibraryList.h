// A library list of the main window (songs, media, Bible, fonts, designs) and
// the service list: a list box whose entries are names, each with the
// reference that names its stored object (a TDBRef with its GUID; none for the
// separator before tag matches). The list owns the references and frees them
// whenever its entries are replaced. Its tool tip (hint) is its filter.
#pragma once

#include <QListWidget>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "persistence/UDatabase.h"

namespace halvyn {

// Drags inside the program carry no data of their own: what is dragged is the
// Selection; this MIME type only marks the drag as ours.
extern const char* const SelectionMime;
// Starts a drag of the Selection from source (filled by the caller before).
void StartSelectionDrag(QObject* source);

class TLibraryList : public QListWidget {
  Q_OBJECT
public:
  explicit TLibraryList(QWidget* parent = nullptr);

  // The search filter (kept in the hint, as the lists are built).
  std::string Filter() const { return toolTip().toStdString(); }
  void SetFilter(const std::string& filter) { setToolTip(QString::fromStdString(filter)); }

  // The text last searched for in this list.
  std::string SearchText;

  // Replaces the entries by the given names and references, keeping the
  // selected row and the top row where they are still below the new count.
  void FillList(TSearchList entries);
  // Plain names without references (the service list and the step lists).
  void FillNames(const std::vector<std::string>& names);
  // The reference of an entry, or nullptr (separator, out of range).
  TDBRef* Ref(int row) const;
  // The rows of the selected entries, in list order.
  std::vector<int> SelectedRows() const;
  // The focused entry's row, or -1.
  int FocusedRow() const;

  std::function<void()> OnDragStart;              // fills the Selection for a drag from here
  std::function<bool(QObject* source)> OnAccept;  // may a drag from source be dropped here?
  std::function<void()> OnDrop;
  // Files and folders dropped from outside (local paths); when unset, the
  // list takes none.
  std::function<void(const std::vector<std::string>& paths)> OnDropFiles;

signals:
  // A right or left mouse press (after the entry under a right click was selected).
  void Pressed();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  std::vector<std::unique_ptr<TDBRef>> FRefs;
};

} // namespace halvyn
