// Whether a window shows every caption whole: for each page of its tab
// widgets, every visible label, check box, radio button and push button must
// be at least as wide as its text needs.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QtTest>

namespace halvyn {

// The captions that are cut off in the window as it is laid out now.
inline QStringList CutCaptions(QWidget* window) {
  QStringList cut;
  const auto check = [&cut](QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (!w->isVisible())
        continue;
      if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
          continue;
        int need = 0;
        for (const QString& line : label->text().split('\n'))
          need = std::max(need, label->fontMetrics().horizontalAdvance(line));
        if (label->contentsRect().width() < need)
          cut << label->text() + QString(" (%1 < %2)").arg(label->contentsRect().width()).arg(need);
      } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty() || !(qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                                          qobject_cast<QPushButton*>(w)))
          continue;
        // A push button's text is drawn into its contents rectangle; a check
        // box needs its box and its text.
        int have = button->width(), need = button->sizeHint().width();
        if (auto* push = qobject_cast<QPushButton*>(w)) {
          QStyleOptionButton option;
          option.initFrom(push);
          option.features = push->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
          have = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
          need = push->fontMetrics().horizontalAdvance(QString(push->text()).remove('&'));
        }
        if (have < need)
          cut << button->text() + QString(" (%1 < %2)").arg(have).arg(need);
      }
    }
  };
  const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
  if (tabs.isEmpty()) {
    check(window);
    return cut;
  }
  for (QTabWidget* pages : tabs) {
    const int shown = pages->currentIndex();
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QTest::qWait(10);
      check(window);
    }
    pages->setCurrentIndex(shown);
  }
  cut.removeDuplicates();
  return cut;
}

} // namespace halvyn
