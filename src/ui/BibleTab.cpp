/*
 * Shows the current Bible in a library list, driven by the search field. The search text is first
 * read as a Bible reference whose verses are looked up; text that is not a reference is searched
 * as words in a cached word index of the current Bible. Each list row has an entry at the same
 * index in FKeys and FTexts, and message rows carry an empty key with Book 0. The current and
 * parallel Bible names live in QSettings and are picked from a menu rebuilt each time it opens.
 * Importing and removing Bibles change the library database and drop the cached index.
 */
#include "ui/BibleTab.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UBiblePassage.h"
#include "content/UBibleStore.h"
#include "persistence/SQLite.h"
#include "platform/Dialogs.h"
#include "ui/LibraryList.h"

namespace halvyn {
namespace {

// QSettings keys for the chosen Bible names, so the choice outlives the window; an empty value
// means none is chosen.
const char* const CurrentKey = "Bible/Current";
const char* const SecondKey = "Bible/Second";
// Quotation marks put around Bible names in the messages below.
const char* const Quote = "\xE2\x80\x9E";
const char* const EndQuote = "\xE2\x80\x9C";
// A word search shows at most this many verses; further hits are dropped.
constexpr size_t SearchLimit = 200;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// One list row: the single-verse reference as FormatReference writes it, three spaces, then the
// text; english picks the language of the book name.
std::string VerseLine(const TVerseKey& key, const std::string& text, bool english) {
  return FormatReference({key}, english) + "   " + text;
}

} // namespace

// The window is the QObject parent, so Qt deletes the tab together with the window.
TBibleTab::TBibleTab(QWidget* window, TLibraryList* list, QLineEdit* search)
    : QObject(window), FWindow(window), FList(list), FSearch(search) {
  FSearch->setPlaceholderText("Stelle oder Suchwörter");
}

TBibleTab::~TBibleTab() = default;

std::string TBibleTab::CurrentBible() const { return QSettings().value(CurrentKey).toString().toStdString(); }
std::string TBibleTab::SecondBible() const { return QSettings().value(SecondKey).toString().toStdString(); }

// Resetting FWords frees the old Bible's index at once, and re-running the list's last search
// redraws the rows from the new Bible.
void TBibleTab::SetCurrentBible(const std::string& name) {
  QSettings().setValue(CurrentKey, Q(name));
  FWords.reset();
  Search(FList->SearchText);
}

void TBibleTab::SetSecondBible(const std::string& name) { QSettings().setValue(SecondKey, Q(name)); }

// The menu is a child of the bar; InstantPopup makes a click on the button open the menu instead
// of triggering the action.
void TBibleTab::AttachChooser(QToolBar* bar, QAction* choose) {
  FChooser = new QMenu(bar);
  FChooser->setObjectName("ctxBibleChoose");
  choose->setMenu(FChooser);
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(choose)))
    button->setPopupMode(QToolButton::InstantPopup);
  // Filling on aboutToShow lets the menu list Bibles imported or removed since it was last opened.
  connect(FChooser, &QMenu::aboutToShow, this, [this] { FillChooser(); });
}

void TBibleTab::FillChooser() {
  FChooser->clear();
  if (!System)
    return;
  const std::vector<std::string> names = BibleNames(*System->Database);
  if (names.empty()) {
    FChooser->addAction("Noch keine Bibel importiert")->setEnabled(false);
    return;
  }
  const std::string current = CurrentBible(), second = SecondBible();
  // The group is exclusive, so checking one Bible unchecks the others.
  auto* group = new QActionGroup(FChooser);
  for (const std::string& name : names) {
    QAction* action = FChooser->addAction(Q(name));
    action->setCheckable(true);
    action->setChecked(name == current);
    group->addAction(action);
    // The name is captured by value, so each action sets its own Bible.
    connect(action, &QAction::triggered, this, [this, name] { SetCurrentBible(name); });
  }
  QMenu* parallel = FChooser->addMenu("Zweite Bibel (parallel)");
  parallel->setObjectName("ctxBibleSecond");
  auto* secondGroup = new QActionGroup(parallel);
  // "keine" stores an empty name, which SelectPassage reads as no parallel Bible.
  QAction* none = parallel->addAction("keine");
  none->setCheckable(true);
  none->setChecked(second.empty());
  secondGroup->addAction(none);
  connect(none, &QAction::triggered, this, [this] { SetSecondBible({}); });
  for (const std::string& name : names) {
    QAction* action = parallel->addAction(Q(name));
    action->setCheckable(true);
    action->setChecked(name == second);
    secondGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, name] { SetSecondBible(name); });
  }
}

// Offers a file dialog entry and one entry per installed SWORD Bible. The entry shows the
// abbreviation and description, but the module name is what gets imported.
void TBibleTab::Import() {
  if (!System)
    return;
  QMenu menu;
  QAction* file = menu.addAction("Datei (Zefania-XML, OSIS-XML) \xE2\x80\xA6");
  std::vector<std::pair<QAction*, std::string>> modules;
  const std::vector<TSwordBible> bibles = SwordBibles();
  if (!bibles.empty())
    menu.addSection("Installierte SWORD-Bibeln");
  for (const TSwordBible& bible : bibles)
    modules.emplace_back(menu.addAction(Q(bible.Abbreviation + " \xE2\x80\x93 " + bible.Description)), bible.Module);
  QAction* chosen = menu.exec(QCursor::pos());
  if (!chosen)
    return;
  if (chosen == file) {
    const QString path = QFileDialog::getOpenFileName(FWindow, "Bibel importieren", QString(),
                                                      "Bibeln (*.xml *.osis *.zef);;Alle Dateien (*)");
    if (!path.isEmpty())
      ImportSource(path.toStdString());
    return;
  }
  for (const auto& [action, module] : modules)
    if (action == chosen)
      ImportSource(module);
}

// Each pass of the loop runs one import. A NameTaken result asks for another name and retries with
// it, while a cancelled or blank answer ends the import.
bool TBibleTab::ImportSource(const std::string& source) {
  if (!System)
    return false;
  std::string name;
  for (;;) {
    QProgressDialog progress("Bibel wird importiert \xE2\x80\xA6", "Abbrechen", 0, 1000, FWindow);
    progress.setWindowTitle("Bibel importieren");
    progress.setObjectName("BibleImportProgress");
    // Nothing else may touch the library (or close the window) while the import runs.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    // The done fraction is scaled to the dialog's 0 to 1000 range, e.g. 0.25 gives 250.
    // processEvents keeps the dialog painted and lets Cancel register, and the callback answers
    // false once Cancel is pressed.
    const TBibleImportResult result = ImportBible(*System->Database, source, name, [&](double done) {
      progress.setValue(static_cast<int>(done * 1000));
      QApplication::processEvents();
      return !progress.wasCanceled();
    });
    progress.close();
    switch (result.Status) {
    case TBibleImportStatus::Ok:
      FWords.reset();
      // The first Bible imported into an empty choice becomes the current one.
      if (CurrentBible().empty())
        SetCurrentBible(result.Name);
      System->Log("Bibel " + std::string(Quote) + result.Name + EndQuote + " importiert: " +
                     std::to_string(result.Verses) + " Verse.");
      return true;
    case TBibleImportStatus::Cancelled:
      return false;
    case TBibleImportStatus::NameTaken: {
      bool ok = false;
      // The suggested name is the taken one with " (2)" appended, e.g. "X" becomes "X (2)".
      const QString other = QInputDialog::getText(
          FWindow, "Bibel importieren",
          Q(result.Message + "\nUnter welchem Namen soll die Bibel importiert werden?"), QLineEdit::Normal,
          Q(result.Name + " (2)"), &ok);
      if (!ok || other.trimmed().isEmpty())
        return false;
      name = other.trimmed().toStdString();
      continue;
    }
    case TBibleImportStatus::Failed:
      ShowMessage(result.Message);
      return false;
    }
    // Reached only by a status the switch does not list; it ends the loop.
    return false;
  }
}

void TBibleTab::Remove() {
  if (!System)
    return;
  const std::string bible = CurrentBible();
  if (bible.empty() || !BibleExists(*System->Database, bible)) {
    ShowMessage("Es ist keine Bibel festgelegt, die entfernt werden k\xC3\xB6nnte.");
    return;
  }
  if (!Confirm("Best\xC3\xA4tigung", "Wollen Sie die Bibel " + std::string(Quote) + bible + EndQuote +
                                         "\r\nwirklich von der Datenbank l\xC3\xB6schen?"))
    return;
  // After deleting, a parallel choice naming this Bible is cleared. The current choice moves to
  // the first Bible left, or to empty, and SetCurrentBible re-runs the search.
  DeleteBible(*System->Database, bible);
  FWords.reset();
  if (SecondBible() == bible)
    SetSecondBible({});
  const std::vector<std::string> rest = BibleNames(*System->Database);
  SetCurrentBible(rest.empty() ? std::string() : rest.front());
}

// Loads the index on first use and again whenever the current Bible name differs from the loaded
// one. System must be set, since it is dereferenced unchecked.
TBibleWords* TBibleTab::Words() {
  const std::string bible = CurrentBible();
  if (!FWords || FWords->Bible() != bible) {
    FWords = std::make_unique<TBibleWords>();
    FWords->Load(*System->Database, bible);
  }
  return FWords.get();
}

// Every branch leaves lines, FKeys and FTexts the same length, so row i of the list maps to
// FKeys[i]. The message helper keeps that by adding an empty key and an empty text for each
// message line.
void TBibleTab::Search(const std::string& text) {
  FList->SearchText = text;
  FKeys.clear();
  FTexts.clear();
  FFromReference = false;
  std::vector<std::string> lines;
  const std::string bible = CurrentBible();
  auto message = [&](const std::string& line) {
    lines.push_back(line);
    FKeys.push_back({});
    FTexts.emplace_back();
  };
  // Empty or blank text leaves the list empty.
  if (!System || Trim(text).empty()) {
    // nothing to show
  } else if (bible.empty() || !BibleExists(*System->Database, bible)) {
    message("Keine Bibel festgelegt: bitte eine Bibel importieren oder festlegen.");
  } else {
    const TReferenceResult parsed = ParseBibleReference(text);
    // A readable reference wins over a word search. Invalid shows the parser's error, and only
    // NotAReference falls through to the words.
    if (parsed.Status == TReferenceParse::Ok) {
      FFromReference = true;
      // FEnglish carries the reference's language into the row text and the passage. Word hits
      // always use the non-English book names.
      FEnglish = parsed.Reference.English;
      for (const TBibleVerse& verse : LookUpVerses(*System->Database, bible, parsed.Reference)) {
        const TVerseKey key{verse.Book, verse.Chapter, verse.Verse};
        lines.push_back(VerseLine(key, verse.Text, FEnglish));
        FKeys.push_back(key);
        FTexts.push_back(verse.Text);
      }
      if (lines.empty())
        message("Die Stelle steht nicht in " + std::string(Quote) + bible + EndQuote + ".");
    } else if (parsed.Status == TReferenceParse::Invalid) {
      message(parsed.Error);
    } else {
      FEnglish = false;
      TBibleWords* words = Words();
      for (size_t index : words->Find(text, SearchLimit)) {
        const TBibleVerse& verse = words->Verse(index);
        const TVerseKey key{verse.Book, verse.Chapter, verse.Verse};
        lines.push_back(VerseLine(key, verse.Text, false));
        FKeys.push_back(key);
        FTexts.push_back(verse.Text);
      }
      if (lines.empty())
        message("Keine Verse gefunden.");
    }
  }
  FList->FillNames(lines);
  FList->clearSelection();
  // Message rows (Book 0) get no flags, so they can be neither selected nor activated. This relies
  // on FillNames making one item per line.
  for (int row = 0; row < FList->count(); ++row)
    if (FKeys[static_cast<size_t>(row)].Book == 0)
      FList->item(row)->setFlags(Qt::NoItemFlags);
}

void TBibleTab::SelectPassage() {
  // The selection is cleared first, so a call that finds no verses leaves nothing selected.
  Selection().Clear(false);
  if (!System)
    return;
  std::vector<int> rows = FList->SelectedRows();
  // With nothing selected, a reference result takes all of its rows, while a word search needs an
  // explicit selection.
  if (rows.empty() && FFromReference)
    for (int row = 0; row < FList->count(); ++row)
      rows.push_back(row);
  std::vector<TPassageVerse> verses;
  // A parallel Bible is used only when it differs from the current one. Its text is looked up by
  // the same key for each verse.
  const std::string second = SecondBible() != CurrentBible() ? SecondBible() : std::string();
  for (int row : rows) {
    // Skips row indexes outside FKeys and message rows.
    if (row < 0 || static_cast<size_t>(row) >= FKeys.size() || FKeys[static_cast<size_t>(row)].Book == 0)
      continue;
    const TVerseKey& key = FKeys[static_cast<size_t>(row)];
    TPassageVerse verse{key.Book, key.Chapter, key.Verse, FTexts[static_cast<size_t>(row)], {}};
    if (!second.empty())
      verse.Text2 = VerseText(*System->Database, second, key);
    verses.push_back(std::move(verse));
  }
  if (verses.empty())
    return;
  auto* passage = new TBiblePassage;
  passage->Bible = CurrentBible();
  passage->Bible2 = second;
  passage->English = FEnglish;
  passage->SetVerses(std::move(verses));
  Selection().Add(passage);
}

} // namespace halvyn
