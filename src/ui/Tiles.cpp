#include "ui/Tiles.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>

#include "app/USystem.h"
#include "content/UMedia.h"
#include "content/UTheme.h"
#include "ui/LibraryList.h"

namespace halvyn {

QPixmap DrawTile(int w, int h, const QString& caption, const QImage* picture, bool selected, bool unreadable) {
  QImage tile(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  tile.fill(Qt::white);
  QPainter p(&tile);
  p.setBrush(selected ? QColor(180, 200, 255) : QColor(230, 255, 255));
  p.setPen(Qt::black);
  // Outline on the pixels 1 .. w - 3 and 1 .. h - 3 (the far corner is
  // exclusive); corner ellipses 5 x 5 pixels.
  p.drawRoundedRect(QRect(1, 1, w - 4, h - 4), 2.5, 2.5);
  p.setPen(Qt::black);
  p.drawText(QRect(5, 3, std::max(w - 5, 1), std::max(h - 3, 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             caption);
  if (unreadable) {
    const QRect area(4, 19, w - 9, h - 24);
    p.fillRect(area, QColor(128, 128, 128));
    p.setPen(Qt::white);
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, "nicht lesbar");
  } else if (picture && !picture->isNull()) {
    p.drawImage(QRect(4, 19, w - 9, h - 24), *picture);
  }
  p.end();
  return QPixmap::fromImage(tile);
}

TTextureMedia* ThemeTileMedium(TLibraryList& list, int row) {
  TDBRef* ref = list.Ref(row);
  if (!ref)
    return nullptr;
  if (!ref->Target() && System && System->Database) {
    // Held while its background is taken: a design the cache does not keep
    // is disposed here, its background living on in the entry's reference.
    TRef<TTheme> design(TTheme::Load(*System->Database, ref->GUID));
    if (design)
      ref->SetTarget(design->GetBackground());
  }
  if (auto* medium = ref->As<TTextureMedia>())
    return medium;
  if (auto* design = ref->As<TTheme>(); design && design->GetBackground())
    return design->GetBackground();
  if (System)
    if (auto* fallback = System->Design.As<TTheme>())
      return fallback->GetBackground();
  return nullptr;
}

TTileDelegate::TTileDelegate(TLibraryList* list, TMediumLookup medium)
    : QStyledItemDelegate(list), FList(list), FMedium(medium) {}

QSize TTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (FList->gridSize().isValid())
    return FList->gridSize();
  return QStyledItemDelegate::sizeHint(option, index);
}

void TTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int row = index.row();
  if (row < 0)
    return;
  // Painting loads what the entry shows: a row of another kind or a damaged
  // one must not end the program, the tile says it cannot be read.
  QImage picture;
  bool unreadable = false;
  try {
    if (TTextureMedia* medium = FMedium(*FList, row))
      if (const TBitmap* thumbnail = medium->GetThumbnail(); thumbnail && !thumbnail->Empty())
        picture = QImage(thumbnail->Pixels.data(), thumbnail->Width, thumbnail->Height, thumbnail->Width * 3,
                         QImage::Format_BGR888);
    const TDBRef* ref = FList->Ref(row);
    unreadable = ref && !ref->Target() && System && System->Database && System->Database->Unreadable(ref->GUID);
  } catch (...) {
    unreadable = true;
  }
  try {
    const QPixmap tile =
        DrawTile(option.rect.width(), option.rect.height(), index.data().toString(),
                 picture.isNull() ? nullptr : &picture, option.state.testFlag(QStyle::State_Selected), unreadable);
    painter->drawPixmap(option.rect.topLeft(), tile);
  } catch (...) {
    // Nothing to draw with: the cell stays as it was.
  }
}

int ThemeTileHeight(int clientWidth, int columns) {
  if (columns < 1)
    columns = 1;
  return static_cast<int>(clientWidth * 0.75 / columns) + 20;
}

void ThemeThumbsizeChange(QListWidget* list, int columns) {
  if (!list)
    return;
  if (columns < 1)
    columns = 1;
  // With the vertical scroll bar always there, the viewport is the width the
  // layout fills; an as-needed bar would be reserved by the layout but not
  // by the viewport, and one column would wrap.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Qt's icon mode and static movement switch dragging and dropping on and
  // off as a side effect; the tiles are dragged onto views and the preview,
  // so the list keeps what it was given.
  const bool dragEnabled = list->dragEnabled();
  const bool acceptDrops = list->viewport()->acceptDrops();
  const QAbstractItemView::DragDropMode dragDropMode = list->dragDropMode();
  list->setViewMode(QListView::IconMode);
  list->setMovement(QListView::Static);
  list->setDragEnabled(dragEnabled);
  list->viewport()->setAcceptDrops(acceptDrops);
  list->setDragDropMode(dragDropMode);
  list->setResizeMode(QListView::Adjust);
  list->setWrapping(true);
  list->setFlow(QListView::LeftToRight);
  list->setSpacing(0);
  list->setUniformItemSizes(true);
  const int width = list->viewport()->width();
  // The icon layout wraps a row whose last cell reaches the viewport's last
  // pixel, so the cells share one pixel less than the client width.
  list->setGridSize(QSize(std::max((width - 1) / columns, 1), ThemeTileHeight(width, columns)));
}

} // namespace halvyn
