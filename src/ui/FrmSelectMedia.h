// The media picker window. Its thumbnail grid comes with the media picker; for
// now the window exists, as the program creates it at start.
#pragma once

#include <QWidget>

namespace halvyn {

class TSelectMediaForm : public QWidget {
  Q_OBJECT
public:
  explicit TSelectMediaForm(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
    setObjectName("SelectMediaForm");
    setWindowTitle("Medien");
  }
};

} // namespace halvyn
