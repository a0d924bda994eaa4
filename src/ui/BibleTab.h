// The behaviour of the main window's Bible tab: importing a Bible (a file or
// an installed SWORD module) with a progress dialog, choosing the Bible and a
// second one for parallel display (remembered in the settings), removing a
// Bible after a question, filling BibleList from edBibleSearch (a reference,
// else a word search over the chosen Bible) and turning the listed or
// selected verses into a passage in the Selection. The logic lives in
// content/UBible*; this only reads and fills the widgets.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "content/UBibleBooks.h"

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidget;

namespace halvyn {

class TBibleWords;
class TLibraryList;

class TBibleTab : public QObject {
  Q_OBJECT
public:
  TBibleTab(QWidget* window, TLibraryList* list, QLineEdit* search);
  ~TBibleTab() override;

  // Gives the "Zu verwendende Bibel festlegen" button its drop-down.
  void AttachChooser(QToolBar* bar, QAction* choose);

  void Import();
  // Imports a file or module without asking which; answers whether it was stored.
  bool ImportSource(const std::string& fileOrModule);
  void Remove();
  // Fills the list for a reference or words.
  void Search(const std::string& text);
  // The selected verses (all listed verses of a reference when none is
  // selected) as a new passage in the Selection; the Selection is emptied first.
  void SelectPassage();

  // The chosen Bible and the second one ("" for none), as remembered.
  std::string CurrentBible() const;
  std::string SecondBible() const;
  void SetCurrentBible(const std::string& name);
  void SetSecondBible(const std::string& name);

private:
  void FillChooser();
  TBibleWords* Words();

  QWidget* FWindow;
  TLibraryList* FList;
  QLineEdit* FSearch;
  QMenu* FChooser = nullptr;
  std::vector<TVerseKey> FKeys; // the verse of each list row (Book 0 for a message row)
  std::vector<std::string> FTexts;
  bool FEnglish = false;
  bool FFromReference = false;
  std::unique_ptr<TBibleWords> FWords;
};

} // namespace halvyn
