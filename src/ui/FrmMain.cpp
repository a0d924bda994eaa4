#include "ui/FrmMain.h"

#include <QCloseEvent>
#include <QListWidget>

#include "app/USystem.h"

namespace halvyn {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("Halvyn");
  setAccessibleName("Halvyn");
  resize(1024, 700);

  FInfoBox = new QListWidget(this);
  FInfoBox->setObjectName("InfoBox");
  FInfoBox->setAccessibleName("InfoBox");
  setCentralWidget(FInfoBox);

  System = new TSystem("DB.db");
  for (const std::string& line : System->LogLines())
    FInfoBox->addItem(QString::fromStdString(line));
  System->OnLog = [this](const std::string& line) {
    FInfoBox->addItem(QString::fromStdString(line));
    FInfoBox->scrollToBottom();
  };
}

TMainForm::~TMainForm() { DestroySystem(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  FInfoBox->clear();
  DestroySystem();
  event->accept();
}

void TMainForm::DestroySystem() {
  if (!System)
    return;
  TSystem* system = System;
  System = nullptr;
  system->OnLog = nullptr;
  delete system;
}

} // namespace halvyn
