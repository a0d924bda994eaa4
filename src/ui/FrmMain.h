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
#include <memory>
#include <string>
#include <vector>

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
class QScreen;
class QToolButton;
class QLabel;
class QAction;

namespace halvyn {

class TKeyFilter;
class TKeyRouter;

class TBibleTab;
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

  // Whether the window took its geometry from the stored settings (else the
  // program shows it maximised).
  bool GeometryRestored = false;

  // Hooks to the other windows, set by the program entry.
  std::function<void(TSong*)> OpenSongEditor;   // nullptr: a new song
  std::function<void(TTheme*)> OpenThemeEditor; // nullptr: a new design
  std::function<void()> OpenRemoteSettings;     // the "Fernsteuerung" window

  // A key stroke for the key router, as if pressed where no text is typed
  // (see app/UKeyRouter.h). Answers whether the key was one of its keys.
  bool FormKeyUp(int key);
  // The key router and the windows' key filter; other windows register with
  // KeyFilter so that their keys go the same way.
  std::unique_ptr<TKeyRouter> KeyRouter;
  TKeyFilter* KeyFilter = nullptr;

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

  // Song exchange (FrmMainSongs.cpp): import files and folders with progress
  // and a German summary, the starter songs, export of the selected (or all)
  // songs, and the starter offer shown while the library has no song.
  void SongImport(const std::vector<std::string>& paths);
  void SongImportStarter();
  void SongExport();
  void UpdateStarterOffer();
  QWidget* pnStarterSongs = nullptr;

  // Controls by their names, for the handlers and for tests.
  TLibraryList *SongList = nullptr, *MediaList = nullptr, *BibleList = nullptr, *FontList = nullptr,
               *ThemeList = nullptr, *ServiceList = nullptr, *LiveviewList = nullptr, *PreviewList = nullptr;
  QListWidget* InfoBox = nullptr;
  QLineEdit *edSongSearch = nullptr, *edMediaSearch = nullptr, *edBibleSearch = nullptr, *edFontSearch = nullptr,
            *edThemeSearch = nullptr;
  TDockColumn* Cols[6] = {};
  TBibleTab* BibleTab = nullptr; // the Bible tab's behaviour
  QSlider* ThemeSize = nullptr; // tbThemeThumbsize
  QWidget *LiveviewArea = nullptr, *PreviewArea = nullptr;
  TGLAreaWindow *LiveviewWindow = nullptr, *PreviewWindow = nullptr;
  TOutputForm* OutputForm = nullptr;
  QPlainTextEdit* InstantEdit = nullptr;
  QTimer* Timer = nullptr;
  // The live area's screen mode controls (FrmMainLive.cpp).
  QToolButton* bScreenModes = nullptr;
  QAction* bScreenTransform = nullptr;
  QLabel* lbScreenMode = nullptr; // the marker over the live area
  QAction* ScreenModeMarker = nullptr; // its place in the toolbar, shown with a mode
  QLabel* lbLiveNext = nullptr;   // what Page Down shows next
  QToolButton* bShowOutput = nullptr;
  // The output window on a screen (full screen); nullptr: the remembered or
  // the best screen. Remembered in the Qt settings.
  // remember: the place is the one to come back to (not a stand-in for a
  // screen that is gone).
  void PlaceOutput(QScreen* screen, bool fullScreen, bool remember = true);
  void RestoreOutputPlace();
  // The preview's video background plays only while the design editor is closed.
  void WatchDesignEditor(QWidget* editor);
  void SaveOutputPlace();
  // The end the operating system asks for (logout, shutdown, Ctrl+C in the
  // terminal): as closing the window, but nobody is asked. An open question,
  // dialog or menu is cancelled first; unsaved service changes stay in the
  // recovery file, which brings them back at the next start.
  void EndWithoutAsking();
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
  int FRecoveryTicks = 0; // frame ticks since the last recovery check

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildLayout();
  QWidget* BuildSongsPanel();
  void BuildSongExchange(QToolBar* bar, QWidget* panel);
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
  // Stores the windows' places, ends the system and leaves the message loop;
  // keepUnsaved: see EndWithoutAsking.
  void Finish(bool keepUnsaved);
  // FrmMainLive.cpp: the live area's controls and what follows a live change.
  void BuildLiveControls(QToolBar* bar);
  void BuildOutputMenu();
  void WireLiveMenus();
  void LoadOutputTransform();
  void SaveOutputTransform();
  void LiveChanged(int changes);
  void ShowScreenMode();
  void ShowLiveNext();
  void ScreensChanged();
  int FLiveSubscription = 0;
  void EmptyLists();

  bool FShown = false;
  bool FClosing = false;
  TLibraryList* FInstantEditList = nullptr;
  TReference FEditedFont; // the font style shown in the font panel
};

} // namespace halvyn
