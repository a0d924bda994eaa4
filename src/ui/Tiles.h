// Tiles: a caption over a picture on a rounded card, as the design list and
// the media picker show their entries, and the drawing of ThemeList.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class QListWidget;

namespace halvyn {

class TLibraryList;
class TTextureMedia;

// A w x h tile: white, a rounded card (blue when selected, else pale cyan)
// from (1, 1) to (w - 2, h - 2), the caption in black at (5, 3) and, when
// given, the picture stretched into (4, 19) to (w - 5, h - 5). An unreadable
// entry shows "nicht lesbar" on grey in the picture's place.
QPixmap DrawTile(int w, int h, const QString& caption, const QImage* picture, bool selected,
                 bool unreadable = false);

// The medium whose thumbnail shows on a design's tile. An entry whose
// reference has no target loads its design and keeps the design's background
// as the target, so later paints find it at once; without one the default
// design's background stands in. nullptr when there is none at all.
TTextureMedia* ThemeTileMedium(TLibraryList& list, int row);

// Each entry of a tiled list as a tile of its cell's size, with the
// thumbnail of the medium the lookup gives for its row (none: no picture).
// An entry whose stored row cannot be read shows as unreadable; no failure
// leaves the paint handler.
class TTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using TMediumLookup = TTextureMedia* (*)(TLibraryList& list, int row);
  TTileDelegate(TLibraryList* list, TMediumLookup medium);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  TLibraryList* FList;
  TMediumLookup FMedium;
};

// ThemeListDraw: each entry of the design list as a tile of its cell's size.
// The separator entry (no reference) is a tile with its text and no picture.
class TThemeTileDelegate : public TTileDelegate {
  Q_OBJECT
public:
  explicit TThemeTileDelegate(TLibraryList* list) : TTileDelegate(list, &ThemeTileMedium) {}
};

// The tile height for a list client width and a column count:
// trunc(clientWidth * 0.75 / columns) + 20.
int ThemeTileHeight(int clientWidth, int columns);
// ThemeThumbsizeChange: lays the list out in that many columns of tiles
// ThemeTileHeight high and (clientWidth - 1) div columns wide (Qt's icon
// layout needs the one pixel to keep the last column on the row). The client
// width is the viewport's; the list gets a permanent vertical scroll bar so
// that it does not change as rows come and go. Call it when the track bar
// moves and when the list's tab is resized.
void ThemeThumbsizeChange(QListWidget* list, int columns);

} // namespace halvyn
