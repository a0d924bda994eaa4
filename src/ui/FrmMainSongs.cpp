// The main window's song exchange: the song toolbar's "Lieder importieren"
// (files, a folder or the starter songs) and "Lieder exportieren", files and
// folders dropped onto the song list, and the offer of the starter songs
// above the list while the library has no song. The work is done by
// exchange/; this file only asks, shows progress and reports.
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

#include "app/USystem.h"
#include "exchange/USongExport.h"
#include "exchange/USongImport.h"
#include "exchange/UStarterSongs.h"
#include "platform/Dialogs.h"
#include "ui/FrmMain.h"
#include "ui/Icons.h"
#include "ui/LibraryList.h"

namespace halvyn {
namespace {

const char* const ImportCaption = "Lieder importieren";
// Up to this many files the import runs without a progress dialog.
constexpr int HandfulOfFiles = 5;
const char* const SongFileFilter =
    "Lieddateien (*.xml *.txt *.usr *.cho *.chopro *.chordpro *.crd *.pro *.song);;Alle Dateien (*)";

// Runs one import with a progress dialog (with cancel) for more than a
// handful of files.
TImportSummary RunImport(QWidget* parent, TSongImporter& importer, const std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, std::string>> ignored;
  const int total = static_cast<int>(CollectSongFiles(paths, ignored).size());
  std::unique_ptr<QProgressDialog> progress;
  if (total > HandfulOfFiles) {
    progress = std::make_unique<QProgressDialog>("Lieder werden importiert …", "Abbrechen", 0, total, parent);
    progress->setObjectName("dlgSongImport");
    progress->setWindowTitle(ImportCaption);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    importer.OnProgress = [&progress](int done, int all, const std::string& file) {
      progress->setMaximum(all);
      progress->setValue(done);
      if (!file.empty())
        progress->setLabelText(QString("Datei %1 von %2:\n%3")
                                   .arg(done + 1)
                                   .arg(all)
                                   .arg(QString::fromStdString(file).section('/', -1)));
      QCoreApplication::processEvents();
      return !progress->wasCanceled();
    };
  }
  return importer.Run(paths);
}

// A handler that shows what it raised instead of letting it cross the event loop.
std::function<void()> Guard(std::function<void()> handler) {
  return [handler] {
    try {
      handler();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  };
}

} // namespace

void TMainForm::BuildSongExchange(QToolBar* bar, QWidget* panel) {
  bar->addSeparator();
  auto* menu = new QMenu(bar);
  menu->setObjectName("ctxSongImport");
  menu->addAction("Dateien importieren …", this, Guard([this] {
    const QStringList files = QFileDialog::getOpenFileNames(this, ImportCaption, QString(), SongFileFilter);
    std::vector<std::string> paths;
    for (const QString& file : files)
      paths.push_back(file.toStdString());
    if (!paths.empty())
      SongImport(paths);
  }))->setObjectName("ceSongImportFiles");
  menu->addAction("Ordner importieren …", this, Guard([this] {
    const QString folder = QFileDialog::getExistingDirectory(this, ImportCaption);
    if (!folder.isEmpty())
      SongImport({folder.toStdString()});
  }))->setObjectName("ceSongImportFolder");
  menu->addAction("Beispiellieder importieren", this, Guard([this] { SongImportStarter(); }))
      ->setObjectName("ceSongImportStarter");
  // Icon buttons like the others of the bar; the import button opens its menu.
  auto addButton = [bar](const char* name, const QString& hint, int icon) {
    QAction* action = bar->addAction(HalvynIcon(icon), hint);
    action->setObjectName(name);
    action->setToolTip(hint);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button) {
      button->setObjectName(name);
      button->setAccessibleName(hint);
    }
    return std::make_pair(action, button);
  };
  auto [importAction, importButton] = addButton("SongImport", ImportCaption, 16);
  importAction->setMenu(menu);
  if (importButton)
    importButton->setPopupMode(QToolButton::InstantPopup);
  QAction* exportAction = addButton("SongExport", "Lieder exportieren", 19).first;
  connect(exportAction, &QAction::triggered, this, Guard([this] { SongExport(); }));

  // The offer above the list while the library has no song.
  pnStarterSongs = new QWidget(panel);
  pnStarterSongs->setObjectName("pnStarterSongs");
  pnStarterSongs->setAccessibleName("pnStarterSongs");
  pnStarterSongs->setStyleSheet("#pnStarterSongs { background-color: #ffffe1; }");
  auto* row = new QVBoxLayout(pnStarterSongs);
  row->setContentsMargins(6, 6, 6, 6);
  auto* text = new QLabel("Noch keine Lieder.\nBeispiellieder importieren?", pnStarterSongs);
  text->setObjectName("lbStarterSongs");
  row->addWidget(text);
  auto* take = new QPushButton("Beispiellieder importieren", pnStarterSongs);
  take->setObjectName("bStarterSongs");
  take->setAccessibleName("Beispiellieder importieren");
  connect(take, &QPushButton::clicked, this, Guard([this] { SongImportStarter(); }));
  row->addWidget(take);
  // Its full height always: the list below gives way, not the offer.
  pnStarterSongs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pnStarterSongs->hide();
  if (auto* layout = qobject_cast<QBoxLayout*>(panel->layout()))
    layout->insertWidget(layout->indexOf(SongList), pnStarterSongs);

  // Files and folders dropped onto the list are imported once the drop is over.
  SongList->OnDropFiles = [this](const std::vector<std::string>& paths) {
    QTimer::singleShot(0, this, Guard([this, paths] { SongImport(paths); }));
  };
}

void TMainForm::UpdateStarterOffer() {
  if (!pnStarterSongs || !System)
    return;
  TStatement statement =
      System->Database->Prepare("SELECT 1 FROM Items WHERE Active=1 AND Kind='TSong' LIMIT 1;");
  const bool empty = !System->Database->Step(statement);
  System->Database->Finalize(statement);
  pnStarterSongs->setVisible(empty && !StarterSongFolder().empty());
}

void TMainForm::SongImport(const std::vector<std::string>& paths) {
  if (!System || paths.empty())
    return;
  TImportSummary summary;
  {
    TSongImporter importer(*System->Database);
    summary = RunImport(this, importer, paths);
  }
  RefreshLibraryList(SongList, "#");
  System->Log("Import: " + summary.Text().substr(0, summary.Text().find('\r')));
  if (!summary.DuplicateFiles.empty() && !summary.Cancelled &&
      Confirm(ImportCaption, summary.Text() + "\r\n\r\nDie übersprungenen Lieder trotzdem noch einmal importieren?")) {
    TSongImporter again(*System->Database);
    again.ImportDuplicates = true;
    const TImportSummary second = RunImport(this, again, summary.DuplicateFiles);
    RefreshLibraryList(SongList, "#");
    ShowMessage(second.Text());
    return;
  }
  if (summary.DuplicateFiles.empty() || summary.Cancelled)
    ShowMessage(summary.Text());
}

void TMainForm::SongImportStarter() {
  const std::string folder = StarterSongFolder();
  if (folder.empty()) {
    ShowMessage("Die Beispiellieder wurden nicht gefunden.");
    return;
  }
  SongImport({folder});
}

void TMainForm::SongExport() {
  if (!System)
    return;
  std::vector<int64_t> guids;
  for (int row : SongList->SelectedRows())
    if (TDBRef* ref = SongList->Ref(row))
      guids.push_back(ref->GUID);
  const QString caption = guids.empty() ? "Alle Lieder exportieren: Ordner wählen"
                                        : QString("%1 ausgewählte Lieder exportieren: Ordner wählen").arg(guids.size());
  const QString folder = QFileDialog::getExistingDirectory(this, caption);
  if (folder.isEmpty())
    return;
  const TExportResult result = ExportSongs(*System->Database, folder.toStdString(), guids);
  ShowMessage(result.Summary(folder.toStdString()));
}

} // namespace halvyn
