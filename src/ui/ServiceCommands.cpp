/*
 * Implements the service document commands against the global System. Each command replaces or
 * saves System->Service, updates the Session's file path and saved mark, then calls
 * OnServiceReplaced when the service changed, and finally Tick. Tick drives the recovery writer
 * that Started creates, and refreshes the window title and the name label. CleanExit and
 * EndWithoutAsking end the writer. Recent files are a string list in QSettings. The file dialogs
 * are Qt's own, with a German translator installed only while they are open. Failures come back as
 * message text, which is shown; warnings are logged line by line.
 */
#include "ui/ServiceCommands.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTranslator>

#include "app/UServiceFile.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "persistence/SQLite.h"
#include "platform/Dialogs.h"

namespace halvyn {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

const char* const RecentKey = "Gottesdienstablauf/ZuletztGeoeffnet";
const char* const FileFilter = "Gottesdienstabläufe (*.gdablauf)";

// Qt's own dialogs speak German while one of these lives.
class TGermanQtTexts {
public:
  // If the translation cannot be loaded, no translator is installed and the dialogs keep Qt's
  // default texts.
  TGermanQtTexts() {
    if (FTranslator.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QApplication::installTranslator(&FTranslator);
  }
  ~TGermanQtTexts() { QApplication::removeTranslator(&FTranslator); }

private:
  QTranslator FTranslator;
};

// The same organisation and application names on every call, so all reads and writes reach one
// store.
QSettings Store() { return QSettings("Halvyn", "Halvyn"); }

// Null without a system, or when the service reference does not hold a TService.
TService* CurrentService() { return System ? System->Service.As<TService>() : nullptr; }

} // namespace

TServiceCommands::TServiceCommands(QWidget* window) : QObject(window), FWindow(window) {
  // Created without a parent; NameLabel() hands it out for placing.
  FNameLabel = new QLabel;
  FNameLabel->setObjectName("lbServiceName");
  FNameLabel->setContentsMargins(4, 2, 4, 2);
  QFont font = FNameLabel->font();
  font.setBold(true);
  FNameLabel->setFont(font);
}

void TServiceCommands::DecorateButtons(QAction* open, QAction* save, QWidget* openButton, QWidget* saveButton) {
  open->setShortcut(QKeySequence::Open);
  save->setShortcut(QKeySequence::Save);
  if (auto* button = qobject_cast<QToolButton*>(openButton)) {
    auto* menu = new QMenu(button);
    menu->setObjectName("ctxServiceRecent");
    // The menu is refilled each time it opens, so files added or gone since the last opening show
    // up to date.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillRecentMenu(menu); });
    FillRecentMenu(menu);
    button->setMenu(menu);
    // MenuButtonPopup keeps the button's main part triggering its action, while the arrow opens
    // the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  if (auto* button = qobject_cast<QToolButton*>(saveButton)) {
    auto* menu = new QMenu(button);
    menu->setObjectName("ctxServiceSave");
    QAction* saveAs = menu->addAction("Gottesdienstablauf speichern unter …");
    saveAs->setObjectName("ServiceSaveAs");
    saveAs->setShortcut(QKeySequence("Ctrl+Shift+S"));
    saveAs->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window makes Ctrl+Shift+S work without opening the menu.
    FWindow->addAction(saveAs);
    connect(saveAs, &QAction::triggered, this, [this] {
      // An exception from saving is shown as a message instead of leaving through the Qt slot.
      try {
        SaveAs();
      } catch (const std::exception& e) {
        ShowMessage(e.what());
      }
    });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

TServiceCommands::~TServiceCommands() = default;

void TServiceCommands::Started() {
  if (!System)
    return;
  // The recovery path is derived from the database's file name, so each database has its own
  // recovery file.
  FRecovery = std::make_unique<TRecoveryWriter>(RecoveryPathFor(System->Database->FileName()), true);
  bool restored = false;
  if (QFileInfo::exists(Q(FRecovery->Path()))) {
    // An unreadable file is logged and skipped, and the start-up service is then treated as
    // freshly loaded.
    if (const auto data = ReadRecoveryFile(FRecovery->Path())) {
      System->Log(RestoreRecovery(*System, Session, *data));
      restored = true;
    } else {
      System->Log("Die Wiederherstellungsdatei " + FRecovery->Path() + " ist unlesbar und wurde übergangen.");
    }
  }
  // Without a restore, the start-up service counts as saved and shows no unsaved mark.
  if (!restored)
    Session.MarkSaved(CurrentService());
  if (OnServiceReplaced)
    OnServiceReplaced();
  Tick();
}

void TServiceCommands::Tick() {
  if (!System)
    return;
  // Before Started, or after a clean exit, there is no writer and only the title is updated.
  if (FRecovery)
    FRecovery->Update(*System, Session);
  UpdateTitle();
}

void TServiceCommands::CleanExit() {
  if (FRecovery)
    FRecovery->Remove();
  // Dropping the writer after Remove keeps later Ticks from writing the file again.
  FRecovery.reset();
}

void TServiceCommands::EndWithoutAsking() {
  // With nothing unsaved, a recovery file would bring nothing back, so this ends like a clean
  // exit.
  if (!FRecovery || !System || !Session.Modified(CurrentService())) {
    CleanExit();
    return;
  }
  TRecoveryData data = CaptureRecovery(*System, Session);
  // Marking the data ended and dropping the live position and extra data makes the next start
  // restore only the service.
  data.Ended = true;
  data.Live.reset();
  data.Extra.clear();
  FRecovery->WriteIfChanged(RecoveryText(data));
  // Flushing now matters because the program is ending; the reset stops later Ticks from writing.
  FRecovery->Flush();
  FRecovery.reset();
}

void TServiceCommands::UpdateTitle() {
  TService* service = CurrentService();
  const QString name = Q(TServiceSession::DisplayName(service));
  // A modified service named "Sunday" gives "*Sunday – Halvyn".
  const QString title = (Session.Modified(service) ? "*" : "") + name + " – Halvyn";
  // Tick runs often, so the window is touched only when the title actually changes.
  if (title == FShownTitle)
    return;
  FShownTitle = title;
  FWindow->setWindowTitle(title);
  if (FNameLabel) {
    FNameLabel->setText(name);
    FNameLabel->setAccessibleName(name);
  }
}

bool TServiceCommands::AskToSave() {
  TService* service = CurrentService();
  if (!Session.Modified(service))
    return true;
  QMessageBox box(QMessageBox::Question, "Bestätigung",
                  "Der Gottesdienstablauf „" + Q(service->Name) +
                      "“ wurde geändert.\nSollen die Änderungen gespeichert werden?",
                  QMessageBox::NoButton, FWindow);
  box.setObjectName("SaveQuestion");
  QPushButton* yes = box.addButton("Ja", QMessageBox::YesRole);
  box.addButton("Nein", QMessageBox::NoRole);
  QPushButton* cancel = box.addButton("Abbrechen", QMessageBox::RejectRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel);
  box.exec();
  // Yes returns the save's result, so a failed save also stops the action.
  if (box.clickedButton() == yes)
    return Save();
  // No gives true; Cancel, Escape (mapped to Cancel) or closing the box without a button gives
  // false.
  return box.clickedButton() != cancel && box.clickedButton() != nullptr;
}

bool TServiceCommands::New() {
  if (!System || !AskToSave())
    return false;
  TService* old = CurrentService();
  auto* service = new TService;
  service->Name = "New Service";
  // The new service keeps copies of the old service's item and step effects.
  if (old && old->ItemEffect)
    service->ItemEffect = std::make_unique<TEffect>(*old->ItemEffect);
  if (old && old->StepEffect)
    service->StepEffect = std::make_unique<TEffect>(*old->StepEffect);
  System->Service.SetTarget(service);
  // With the path cleared, the next Save goes through SaveAs.
  Session.FilePath.clear();
  Session.MarkSaved(service);
  if (OnServiceReplaced)
    OnServiceReplaced();
  Tick();
  return true;
}

bool TServiceCommands::Open(const QString& given) {
  if (!System || !AskToSave())
    return false;
  QString path = given;
  if (path.isEmpty()) {
    // The German texts last only for this block, that is, for the dialog.
    TGermanQtTexts german;
    path = QFileDialog::getOpenFileName(FWindow, "Gottesdienstablauf öffnen", QString(), FileFilter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
      return false;
  }
  std::string message;
  // On failure the message holds the error; on success it may still hold warnings, which are
  // logged below.
  TService* service = OpenServiceFile(S(path), *System->Database, AskTakeNewer, message);
  if (!service) {
    ShowMessage(message);
    return false;
  }
  // The session changes only after a successful open, so a failed open leaves the old service and
  // path in place.
  System->Service.SetTarget(service);
  Session.FilePath = S(path);
  Session.MarkSaved(service);
  AddRecent(path);
  ReportWarnings(message);
  if (OnServiceReplaced)
    OnServiceReplaced();
  Tick();
  return true;
}

bool TServiceCommands::Save() {
  // Without a file, SaveAs asks for a path and comes back here with it set.
  if (Session.FilePath.empty())
    return SaveAs();
  TService* service = CurrentService();
  if (!service)
    return false;
  std::string message;
  if (!SaveServiceFile(Session.FilePath, *service, *System->Database, message)) {
    ShowMessage(message);
    return false;
  }
  Session.MarkSaved(service);
  AddRecent(Q(Session.FilePath));
  ReportWarnings(message);
  Tick();
  return true;
}

bool TServiceCommands::SaveAs(const QString& given) {
  TService* service = CurrentService();
  if (!service)
    return false;
  QString path = given;
  if (path.isEmpty()) {
    TGermanQtTexts german;
    // The suggestion is the service name plus ServiceFileExtension, or the current file when there
    // is one.
    const QString suggested = Session.FilePath.empty() ? Q(service->Name) + ServiceFileExtension : Q(Session.FilePath);
    path = QFileDialog::getSaveFileName(FWindow, "Gottesdienstablauf speichern unter", suggested, FileFilter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
      return false;
  }
  // An extension the operator left off is appended.
  if (!path.endsWith(ServiceFileExtension))
    path += ServiceFileExtension;
  const std::string previousName = service->Name;
  // completeBaseName drops only the last suffix, so any dots inside the base name stay in the
  // service's name.
  service->Name = S(QFileInfo(path).completeBaseName());
  const std::string previousPath = Session.FilePath;
  Session.FilePath = S(path);
  // Save writes to the new path; if it fails, the name and path are put back, so a failed save-as
  // changes nothing.
  if (!Save()) {
    service->Name = previousName;
    Session.FilePath = previousPath;
    return false;
  }
  return true;
}

QStringList TServiceCommands::RecentFiles() const { return Store().value(RecentKey).toStringList(); }

void TServiceCommands::AddRecent(const QString& path) {
  std::vector<std::string> files;
  for (const QString& file : RecentFiles())
    files.push_back(S(file));
  QStringList list;
  // Paths are stored absolute, so an entry opens the same file whatever the working directory.
  for (const std::string& file : AddRecentFile(files, S(QFileInfo(path).absoluteFilePath())))
    list << Q(file);
  QSettings store = Store();
  store.setValue(RecentKey, list);
}

void TServiceCommands::FillRecentMenu(QMenu* menu) {
  menu->clear();
  const QStringList files = RecentFiles();
  if (files.isEmpty()) {
    menu->addAction("(keine zuletzt geöffneten Abläufe)")->setEnabled(false);
    return;
  }
  for (const QString& file : files) {
    // A file that is gone (deleted, or on a stick not plugged in now) stays
    // in the list, greyed, and can be opened again once it is back.
    const bool there = QFileInfo(file).isFile();
    QAction* action = menu->addAction(QFileInfo(file).completeBaseName() + "  (" + file + ")" +
                                      (there ? QString() : QString("  – nicht gefunden")));
    action->setEnabled(there);
    // Each action captures its own path; Open still asks about unsaved changes first.
    connect(action, &QAction::triggered, this, [this, file] {
      try {
        Open(file);
      } catch (const std::exception& e) {
        ShowMessage(e.what());
      }
    });
  }
}

void TServiceCommands::ReportWarnings(const std::string& text) {
  if (!System || text.empty())
    return;
  // Empty lines are skipped, so a trailing line break logs nothing.
  for (const std::string& line : Split(text, "\r\n"))
    if (!line.empty())
      System->Log(line);
}

} // namespace halvyn
