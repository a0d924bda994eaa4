#include "ui/StepListDelegate.h"

#include <QPainter>

#include "content/UMediaItem.h"
#include "content/USong.h"

namespace halvyn {

namespace {

// One entry as seen through a copy of the view's control with the entry's
// state applied. The copy is disposed when this goes out of scope.
struct TEntry {
  TRef<TItemControl> Control;
  TSong* Song = nullptr;      // the item when it is a song
  TMediaItem* Media = nullptr; // the item when it is a medium (a picture of the step instead of lines)
  bool HasSlide = false;      // a song and Label >= 0
  TAoS Lines;                 // the slide's lines (one empty line when there is no text)
  std::string Title;          // the band's title of an item that is not a song
  int VerseCount = 0;         // slides of that label in that language

  TEntry(const TItemControl* current, const std::string& stateText)
      : Control(current ? current->Copy() : new TItemControl()) {
    Control->SetStateText(stateText);
    Song = dynamic_cast<TSong*>(Control->GetItem());
    Media = Control->Label >= 0 ? dynamic_cast<TMediaItem*>(Control->GetItem()) : nullptr;
    HasSlide = Song && Control->Label >= 0;
    std::string text;
    if (HasSlide) {
      const TAoS& verses = Song->GetVerses(Control->Label, Control->Mode % 2);
      VerseCount = static_cast<int>(verses.size());
      if (Control->Verse >= 0 && Control->Verse < VerseCount)
        text = verses[static_cast<size_t>(Control->Verse)];
    } else if (TServiceItem* item = Song ? nullptr : Control->GetItem()) {
      // Other kinds describe their own steps.
      const TStepView view = item->StepView(*Control.Get());
      HasSlide = view.HasSlide;
      Title = view.Title;
      VerseCount = view.Count;
      text = view.Text;
    }
    Lines = Split(text, LineBreak);
  }
};

const QColor BandPen(140, 150, 140);
// A medium's step: the title band, then a picture of the step 120 x 90 in the body.
constexpr int MEDIA_PICTURE_WIDTH = 120;
constexpr int MEDIA_PICTURE_HEIGHT = 90;
constexpr int MEDIA_ENTRY_HEIGHT = 23 + MEDIA_PICTURE_HEIGHT + 10;
const QColor Frame(255, 0, 0);

// A rounded rectangle over the pixels from (x1, y1) up to but excluding
// (x2, y2), outlined with the painter's pen (if any) on its outermost pixels.
// The corner ellipses are rx x ry pixels.
void RoundRect(QPainter& p, int x1, int y1, int x2, int y2, int rx, int ry) {
  const qreal radiusX = rx / 2.0, radiusY = ry / 2.0;
  if (p.pen().style() == Qt::NoPen)
    p.drawRoundedRect(QRect(x1, y1, x2 - x1, y2 - y1), radiusX, radiusY);
  else
    p.drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), radiusX, radiusY);
}

// Text with its cell's top-left corner at (x, y).
void TextOut(QPainter& p, int x, int y, const QString& text) {
  p.drawText(QRect(x, y, 100000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace

TStepListDelegate::TStepListDelegate(std::function<TItemControl*()> currentControl, QObject* parent)
    : QStyledItemDelegate(parent), FCurrentControl(std::move(currentControl)) {}

int TStepListDelegate::ViewMeasure(const TItemControl* current, const std::string& stateText) {
  const TEntry entry(current, stateText);
  if (entry.Media)
    return MEDIA_ENTRY_HEIGHT;
  if (!entry.HasSlide)
    return 23;
  int height = static_cast<int>(entry.Lines.size()) * 14 + 10;
  if (entry.Control->Verse == 0)
    height += 23;
  if (entry.Control->Verse == entry.VerseCount - 1)
    height += 5;
  return height;
}

void TStepListDelegate::ViewDraw(QPainter& p, const QRect& rect, const TItemControl* current,
                                 const std::string& stateText, bool selected) {
  const TEntry entry(current, stateText);
  const TItemControl& c = *entry.Control.Get();
  QString title;
  if (entry.HasSlide) {
    title = QString::fromStdString(entry.Song ? LabelName(c.Label) : entry.Title);
    if (c.Mode == 3)
      title += " (en)";
  }
  if (entry.Media)
    title = QString::fromStdString(entry.Media->StepCaption(c.OrderPos));

  const bool sameOccurrence = current && c.OrderPos == current->OrderPos && c.DaCapo == current->DaCapo;
  const bool isCurrent = sameOccurrence && c.Verse == current->Verse;

  QColor band(200, 200, 200), fill(255, 255, 255), text(150, 150, 150);
  if (sameOccurrence) {
    band = QColor(160, 180, 160);
    fill = QColor(245, 255, 245);
    text = QColor(100, 100, 100);
  }
  if (isCurrent || selected)
    text = Qt::black;
  if (isCurrent)
    fill = QColor(210, 240, 210);

  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBackgroundMode(Qt::TransparentMode);
  // What the shapes leave open shows the list's white.
  p.fillRect(rect, Qt::white);

  // Pixel coordinates with exclusive right and bottom edges.
  const int left = rect.left(), right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
  int top = rect.top();
  QFont font = p.font();
  if (c.Verse == 0) {
    p.setBrush(band);
    p.setPen(BandPen);
    RoundRect(p, left, top + 1, right, top + 23, 10, 10);
    QFont titleFont = font;
    titleFont.setBold(sameOccurrence);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    TextOut(p, left + 20, top + 5, "=== " + title + " ===");
    p.setFont(font);
    top += 23;
  }

  const QRect body(QPoint(left + 2, top + 2), QPoint(right - 2 - 1, bottom - 2 - 1));
  p.setBrush(fill);
  if (selected)
    p.setPen(Frame);
  else
    p.setPen(Qt::NoPen);
  RoundRect(p, body.left(), body.top(), body.left() + body.width(), body.top() + body.height(), 5, 5);

  if (entry.Media) {
    const QImage picture = entry.Media->StepPicture(c.OrderPos, MEDIA_PICTURE_WIDTH, MEDIA_PICTURE_HEIGHT);
    if (!picture.isNull())
      p.drawImage(body.left() + 5, body.top() + 3, picture);
    p.restore();
    return;
  }
  p.setPen(text);
  for (size_t i = 0; i < entry.Lines.size(); ++i)
    TextOut(p, body.left() + 5, body.top() + 3 + 14 * static_cast<int>(i), QString::fromStdString(entry.Lines[i]));
  p.restore();
}

QSize TStepListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int height = ViewMeasure(FCurrentControl ? FCurrentControl() : nullptr, index.data().toString().toStdString());
  return QSize(std::max(option.rect.width(), 1), height);
}

void TStepListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  painter->setFont(option.font);
  ViewDraw(*painter, option.rect, FCurrentControl ? FCurrentControl() : nullptr, index.data().toString().toStdString(),
           option.state.testFlag(QStyle::State_Selected));
  painter->restore();
}

} // namespace halvyn
