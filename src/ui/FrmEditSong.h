// The song editor: the one window, created once and shown without blocking
// the main window, in which the operator types a song's descriptive fields
// and lyrics, assigns labels to the lyric blocks, writes the two order texts
// and picks the preferred languages. It edits one language at a time and
// keeps the other language's marked text aside (OtherLanguageText); OK
// writes the song through the item database.
//
// The editor state lives on between openings; OpenSong and OpenNewSong
// replace it. Every handler catches what it raises and shows it in a message
// box, so nothing crosses the event loop.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "persistence/SQLite.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace halvyn {

class TSong;
class TSongForm;

// Paints the verse list entries as the editor shows them: the slide's lines on
// white (light blue when selected), 5 pixels of space below each entry, and a
// red strip at the right edge carrying the label code, joined across a label's
// continuation entries.
class TVerseItemDelegate : public QStyledItemDelegate {
public:
  explicit TVerseItemDelegate(TSongForm* form);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  TSongForm* FForm;
};

// A picture scaled to fit its area, keeping its proportions.
class TPicturePreview : public QWidget {
public:
  explicit TPicturePreview(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return FPicture; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage FPicture;
};

class TSongForm : public QWidget {
  Q_OBJECT
public:
  // Verse list geometry and colours (pixels, RGB).
  static constexpr int ListFontHeight = 13;            // absolute font height of the memo and the list
  static constexpr int LineHeight = ListFontHeight + 3; // one line of an entry
  static constexpr int EntryGap = 5;                    // free pixels below each entry
  static constexpr int StripWidth = 20;                 // the code strip at the right edge

  explicit TSongForm(QWidget* parent = nullptr);
  ~TSongForm() override;

  // Fills the window from the song and shows it, in assign mode with the
  // song's first language.
  void OpenSong(TSong* song);
  // Empties the window for a new song and shows it, in text mode, German.
  void OpenNewSong();

  // Called after OK stored the song; the main window refreshes the service
  // list, the song list (keeping the search) and both step lists.
  std::function<void()> OnSongSaved;

  // Editor state.
  int64_t EditedSongGUID = -1;         // the song being edited; -1 for a new one
  int64_t EditedDesignGUID = -1;       // that song's design when the editor was opened; -1 for none
  int32_t CurrentLanguage = 0;         // 0 German, 1 English: the language the lyrics page shows
  bool AssignMode = false;             // false: text mode (moVerses); true: assign mode (lstVerses)
  std::string OtherLanguageText;       // marked text (label names) of the language not shown
  QWidget* LastEnteredControl = nullptr; // lstVerses, edOrder or edMultiOrder, whichever was entered last

  // The marked text of a language as it stands in the editor.
  std::string EditorText(int language) const;
  void FillVerseList(const std::string& text);
  std::string TextFromVerseList() const;
  // Gives the marker "[" + code + "]" to the selected entries of the verse list.
  void MarkSelected(const std::string& marker);
  void AppendToOrder(QLineEdit* edit, const std::string& text);

  // Handlers.
  void btOKClick();
  void btCancelClick();
  void btSwitchModeClick();
  void btDeEnClick();
  void btMarkClick(QPushButton* button);
  void InsertButtonClick(QPushButton* button);
  void btAutoOrderClick();
  void OnControlEnter(QWidget* control);
  // Answers whether the key was one of the list's marking keys.
  bool lstVersesKeyDown(QKeyEvent* event);

  // Entry height in pixels: number of lines times LineHeight.
  int lstVersesMeasureItem(const std::string& entry) const;
  // Paints one entry into rect; continuesBelow: the next entry continues this label.
  void lstVersesDrawItem(QPainter& painter, const QRect& rect, const std::string& entry, bool selected,
                         bool continuesBelow) const;

  // The entries of the verse list, top to bottom.
  TAoS VerseListEntries() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateInfosPage();
  void CreateLyricsPage();
  void CreateDesignPage();
  // Runs a handler, showing anything it raises in a message box.
  void Guarded(const std::function<void()>& handler);
  // Shows the window, restored from the task bar and in front.
  void ShowWindow();
  void SetListEntries(const TAoS& entries);

  QTabWidget* PageControl = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;

  // Page "Infos".
  QLineEdit* edTitle = nullptr;
  QLineEdit* edAka = nullptr;
  QLineEdit* edBibleRef = nullptr;
  QLineEdit* edCCLI = nullptr;
  QComboBox* cbAuthors = nullptr;
  QComboBox* cbTranslator = nullptr;
  QLineEdit* edYear = nullptr;
  QComboBox* cbPublisher = nullptr;
  QComboBox* cbGenre = nullptr;
  QComboBox* cbAdministrator = nullptr;
  QComboBox* cbSource = nullptr;
  QPlainTextEdit* moComment = nullptr;
  QLineEdit* edLastChange = nullptr;

  // Page "Liedtext".
  QPlainTextEdit* moVerses = nullptr;
  QListWidget* lstVerses = nullptr;
  QPushButton* btSwitchMode = nullptr;
  QPushButton* btDeEn = nullptr;
  QComboBox* cbLang = nullptr;
  QLineEdit* edOrder = nullptr;
  QPushButton* btAutoOrder = nullptr;
  QLineEdit* edMultiOrder = nullptr;

  // Page "Design".
  QLineEdit* edDesignName = nullptr;
  TPicturePreview* imDesignPreview = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
};

} // namespace halvyn
