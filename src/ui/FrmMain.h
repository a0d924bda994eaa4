// The main window: six docking columns of tab panels with the libraries
// (songs, media, Bible, fonts with the font panel, designs), the service, the
// live and preview step lists and drawing areas, and the info box. Handlers
// read their widgets and call the commands of app/UCommands.h and of the
// system object; the 32 ms timer drives the renderer's frames.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "persistence/UReference.h"

#include <functional>
#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QComboBox;
class QTabWidget;
class QTimer;
class QToolBar;
class QWidget;

namespace halvyn {

class TDockColumn;
class TGLAreaWindow;
class TLibraryList;
class TOutputForm;
class TServiceCommands;
class TSong;
class TTheme;
class TViewControl;
class TFont;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // Creates the system object on DB.db in the current folder, builds the
  // window and docks the tab panels.
  explicit TMainForm(TOutputForm* output, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Hooks to the other windows, set by the program entry.
  std::function<void(TSong*)> OpenSongEditor;   // nullptr: a new song
  std::function<void(TTheme*)> OpenThemeEditor; // nullptr: a new design

  // The keys of the live view: Page Up/Down step it, Escape hides the output
  // window, F10 shows or hides it, F11 switches it to full screen and back.
  // Answers whether the key was one of them.
  bool FormKeyUp(int key);

  // Commands bound to the window's controls.
  void RefreshLibraryList(TLibraryList* list, const std::string& search);
  void RefreshServiceList();
  void RefreshViewList(TLibraryList* list);
  void RefreshAfterSongChange(); // service list, song list and both step lists
  void SelectSongs();
  void SelectMedia();
  void SelectTheme();
  void SelectFont();
  void SelectServiceItems();
  void SelectViewEntry(TLibraryList* list, bool useEntry);
  void ToService();
  void ToView(TLibraryList* list);
  void ViewNext(TLibraryList* list);
  void ViewPrevious(TLibraryList* list);
  void ViewClose(TLibraryList* list);
  void EditViewSong(TLibraryList* list);
  void SwitchViews();
  void MoveServiceItem(int delta);
  void DeleteServiceItems();
  void DeleteSongs();
  void SongEdit();
  void ThemeEdit();
  void ThemeDelete();
  void InstantEditStart(TLibraryList* list);
  void InstantEditDone();
  void FontShow(TFont* font);
  void FontSave();
  void FontSelect();
  void FontNew();
  void FontDelete();

  TViewControl* ViewOf(TLibraryList* list) const;

  // Controls by their names, for the handlers and for tests.
  TLibraryList *SongList = nullptr, *MediaList = nullptr, *BibleList = nullptr, *FontList = nullptr,
               *ThemeList = nullptr, *ServiceList = nullptr, *LiveviewList = nullptr, *PreviewList = nullptr;
  QListWidget* InfoBox = nullptr;
  QLineEdit *edSongSearch = nullptr, *edMediaSearch = nullptr, *edBibleSearch = nullptr, *edFontSearch = nullptr,
            *edThemeSearch = nullptr;
  TDockColumn* Cols[6] = {};
  QSlider* ThemeSize = nullptr; // tbThemeThumbsize
  QWidget *LiveviewArea = nullptr, *PreviewArea = nullptr;
  TGLAreaWindow *LiveviewWindow = nullptr, *PreviewWindow = nullptr;
  TOutputForm* OutputForm = nullptr;
  QPlainTextEdit* InstantEdit = nullptr;
  QTimer* Timer = nullptr;
  // The font panel.
  QWidget* pnEditFont = nullptr;
  QLineEdit* edFontName = nullptr;
  QComboBox* cbFontFace = nullptr;
  QSlider *tbFontSize = nullptr, *tbFontShadowAlpha = nullptr, *tbFontShadowBlur = nullptr;
  QSpinBox *edFontShadowOffset = nullptr, *edFontBorderSize = nullptr;
  QPushButton *bFontColor = nullptr, *bFontShadowColor = nullptr, *bFontBorderColor = nullptr,
              *bFontEditFinished = nullptr;
  bool FontChanged = false;
  std::string InstantEditState;
  // New, open, save, the title, the recovery file.
  TServiceCommands* Services = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildLayout();
  QWidget* BuildSongsPanel();
  QWidget* BuildMediaPanel();
  QWidget* BuildBiblesPanel();
  QWidget* BuildFontsPanel();
  QWidget* BuildInfoPanel();
  QWidget* BuildServicePanel();
  QWidget* BuildViewListPanel(bool live);
  QWidget* BuildThemesPanel();
  QWidget* BuildAreaPanel(bool live);
  QWidget* BuildFontEditor();
  QLineEdit* SearchBox(QToolBar* bar, TLibraryList* list, const char* name, const char* optionName);
  void ViewAreaResize(int target, TGLAreaWindow* window);
  void RegisterTargets();
  void FontControlsChanged();
  void ShowColour(QPushButton* button, uint32_t color);
  void DestroySystem();
  void EmptyLists();

  bool FShown = false;
  bool FClosing = false;
  TLibraryList* FInstantEditList = nullptr;
  TReference FEditedFont; // the font style shown in the font panel
  const QEvent* FLastKey = nullptr;   // the key release seen last, and where
  QPointer<QWidget> FLastKeyWidget;
};

} // namespace halvyn
