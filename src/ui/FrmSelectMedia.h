// The media picker: a small tool window with the stored media (pictures,
// videos, gradients) as a grid of thumbnail tiles, a search box and a tile
// size slider. The operator drags a tile into the design editor's preview to
// make that medium the design's background. Created once at start, after the
// design editor; hidden between uses.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

#include "ui/Tiles.h"

#include <functional>
#include <string>

class QKeyEvent;
class QLineEdit;
class QSlider;
class QToolBar;
class QToolButton;

namespace halvyn {

class TLibraryList;
class TTextureMedia;

// The medium of a picker entry: an entry whose reference has no target loads
// its medium with the media loader and keeps it as the target, so later paints
// find it at once. nullptr for the separator and for a medium that cannot be
// loaded.
TTextureMedia* MediaTileMedium(TLibraryList& list, int row);

// MediaListDrawItem: each entry as a tile of its cell's size with the
// medium's thumbnail; the separator and unloadable media without a picture.
class TMediaTileDelegate : public TTileDelegate {
  Q_OBJECT
public:
  explicit TMediaTileDelegate(TLibraryList* list) : TTileDelegate(list, &MediaTileMedium) {}
};

class TSelectMediaForm : public QWidget {
  Q_OBJECT
public:
  explicit TSelectMediaForm(QWidget* parent = nullptr);
  ~TSelectMediaForm() override;


  // Handlers.
  void edSearchChange();
  void edSearchEditingDone();
  void tbThumbsizeChange();
  void MediaListStartDrag();
  // Fills the list with the media matching the search (it becomes the list's search text).
  void RefreshList(const std::string& search);

  QToolBar* barSearch = nullptr;
  QToolButton* bSearchOpt = nullptr;
  QLineEdit* edSearch = nullptr;
  QSlider* tbThumbsize = nullptr;
  TLibraryList* MediaList = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace halvyn
