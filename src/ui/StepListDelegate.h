// The drawing of the step lists LiveviewList and PreviewList. Each entry's
// text is the state text "Mode|OrderPos|DaCapo|Label|Verse" of one step of the
// view's current item; measuring and drawing re-derive the slide from it on a
// copy of the view's current control, so the list caches nothing.
//
// An entry that opens a label (Verse 0) gets a title band "=== name ===" of
// 23 pixels; below it the slide's lines, 14 pixels apart, in a rounded body.
// The slide on screen is filled green, the other slides of the same label
// occurrence pale green, slides elsewhere grey on white; the selected entry
// has a red frame.
#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <string>

namespace halvyn {

class TItemControl;

class TStepListDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  // currentControl answers the view's current control, or nullptr.
  explicit TStepListDelegate(std::function<TItemControl*()> currentControl, QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The height of the entry with that state text (current may be nullptr).
  static int ViewMeasure(const TItemControl* current, const std::string& stateText);
  // Draws the entry into the rectangle of the painter's device.
  static void ViewDraw(QPainter& painter, const QRect& rect, const TItemControl* current,
                       const std::string& stateText, bool selected);

private:
  std::function<TItemControl*()> FCurrentControl;
};

} // namespace halvyn
