// The design editor window. Its pages and commands come with the design editor;
// for now the window exists, as the program creates it at start.
#pragma once

#include <QWidget>

namespace halvyn {

class TThemeForm : public QWidget {
  Q_OBJECT
public:
  explicit TThemeForm(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
    setObjectName("ThemeForm");
    setWindowTitle("Design bearbeiten");
  }
};

} // namespace halvyn
