/*
 * Builds the program's main window: six dock columns of tabbed panels (songs, media, bibles,
 * service, fonts, view lists, designs, live and preview drawing areas, info box), each a toolbar
 * over a list. Most "add" buttons first fill the shared Selection from their list (the Select*
 * methods), then hand it to ToService or ToView, which pass it to the system and refresh the
 * affected lists. The form owns the TSystem through the System pointer, which capture-less lambdas
 * and TAreaPanel also read, so every callback checks it for null. showEvent runs once to register
 * the OpenGL targets, start the 32 ms frame timer and fill the lists. Closing goes through
 * closeEvent or EndWithoutAsking into Finish, which saves window places, empties the lists and
 * destroys the system before quitting.
 */
#include "ui/FrmMain.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/UCommands.h"
#include "app/UKeyRouter.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "app/UMediaLibrary.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "persistence/UReference.h"
#include "platform/Dialogs.h"
#include "render/UText.h"
#include "ui/FrmOutput.h"
#include "ui/GLArea.h"
#include "ui/Captions.h"
#include "ui/BibleTab.h"
#include "ui/DockColumn.h"
#include "ui/Icons.h"
#include "ui/KeyFilter.h"
#include "ui/LibraryList.h"
#include "ui/ServiceCommands.h"
#include "ui/MediaTab.h"
#include "ui/StepListDelegate.h"
#include "ui/Tiles.h"
#include "ui/WindowSettings.h"

namespace halvyn {
namespace {

// Sentinel search text: passed to RefreshLibraryList, it keeps the list's stored SearchText
// instead of replacing it, so a refresh after an edit repeats the user's last search.
const std::string KeepSearch = "#";
// Title of every confirmation dialog in this file.
const char* const Confirmation = "Bestätigung";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A toolbar button with its hint (which is also its accessible name), icon
// index and handler; the button's object name is the handler's name.
QAction* AddButton(QToolBar* bar, const char* name, const QString& hint, int icon, std::function<void()> handler,
                   bool enabled = true) {
  // Hints are written with Windows line breaks; turning "\r\n" into "\n" keeps the tooltip on two
  // lines, while the button text and accessible name go through OneLineCaption. Example: "Lied zum
  // Gottesdienst -\r\nablauf hinzufügen" shows as two tooltip lines.
  QString caption = hint;
  caption.replace("\r\n", "\n");
  QAction* action = bar->addAction(OneLineCaption(caption));
  // An index for which HasHalvynIcon is false leaves the action with its text only.
  if (HasHalvynIcon(icon))
    action->setIcon(HalvynIcon(icon));
  action->setObjectName(name);
  action->setToolTip(caption);
  action->setEnabled(enabled);
  // A null handler leaves the action unconnected, so the caller must wire it later, as
  // BuildBiblesPanel does by passing the BibleChoose action to AttachChooser.
  if (handler)
    QObject::connect(action, &QAction::triggered, bar, [handler]() {
      // No exception may cross the event loop: it is shown and ends the handler.
      try {
        handler();
      } catch (const std::exception& e) {
        ShowMessage(e.what());
      }
    });
  // The toolbar makes a widget for each action; naming that widget too lets the button be found by
  // object name and read by screen readers. The widget may be null, so it is checked.
  if (QWidget* button = bar->widgetForAction(action)) {
    button->setObjectName(name);
    button->setAccessibleName(OneLineCaption(caption));
  }
  return action;
}

// The panel docked into a column: its hint is the tab caption, its tag the icon.
QWidget* TabPanel(const char* name, const QString& caption, int icon) {
  // The caller fills the panel through its layout; zero margins and spacing let toolbar and list
  // reach the tab's edges.
  auto* panel = new QWidget;
  panel->setObjectName(name);
  panel->setToolTip(caption);
  panel->setAccessibleName(caption);
  // The icon index is kept as the "tag" property, for whatever shows the tab.
  panel->setProperty("tag", icon);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return panel;
}

// The bar is appended to the panel's layout, so the panel must already have one (TabPanel gives it
// one). The fixed height keeps toolbars of one kind aligned, and icon-only buttons leave the
// captions to tooltips.
QToolBar* Bar(QWidget* panel, const char* name, int height) {
  auto* bar = new QToolBar(panel);
  bar->setObjectName(name);
  bar->setAccessibleName(name);
  bar->setFixedHeight(height);
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  panel->layout()->addWidget(bar);
  return bar;
}

// Like Bar, this appends to panel->layout(), which must exist; BuildFontsPanel gives its list
// holder a layout for this reason. The list's filter fixes which kind of library entries a search
// returns.
TLibraryList* List(QWidget* panel, const char* name, const std::string& filter, bool multi) {
  auto* list = new TLibraryList(panel);
  list->setObjectName(name);
  list->setAccessibleName(name);
  list->SetFilter(filter);
  // Only multi lists allow Ctrl/Shift ranges; service and view lists keep one selected row.
  list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setDragEnabled(true);
  list->setAcceptDrops(true);
  list->setDropIndicatorShown(false);
  // Each list both starts and accepts drags; whether a drop is taken is decided by the OnAccept
  // hooks the panels set, and the drop indicator is hidden.
  list->setDragDropMode(QAbstractItemView::DragDrop);
  panel->layout()->addWidget(list);
  return list;
}


// Runs a handler, showing what it raised instead of letting it cross the event loop.
void Guarded(const std::function<void()>& handler) {
  // Same guard as the toolbar buttons use: only std::exception is caught, and what the handler
  // changed before the throw stays changed.
  try {
    handler();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

} // namespace

// The construction order matters: the system first, then key routing, then the widgets, and only
// then the hooks that write into those widgets.
TMainForm::TMainForm(TOutputForm* output, QWidget* parent) : QMainWindow(parent), OutputForm(output) {
  setObjectName("MainForm");
  setWindowTitle("Halvyn");
  setAccessibleName("Halvyn");
  setGeometry(350, 260, 874, 484);

  // Every later step reads System or System->Live, so the system is created first.
  System = new TSystem("DB.db");
  // The router steers the live control; its three hooks act on the output window and do nothing
  // when the form was built without one.
  KeyRouter = std::make_unique<TKeyRouter>(*System->Live);
  KeyRouter->OnHideOutput = [this] {
    if (OutputForm)
      OutputForm->hide();
  };
  KeyRouter->OnToggleOutput = [this] {
    if (OutputForm)
      OutputForm->setVisible(!OutputForm->isVisible());
  };
  KeyRouter->OnToggleFullScreen = [this] {
    if (OutputForm)
      OutputForm->ToggleFullScreen();
  };
  // Keys from registered windows go to the router; once DestroySystem has cleared System or
  // KeyRouter the filter answers false, so keys then pass through untouched.
  KeyFilter = new TKeyFilter([this](const TKeyStroke& key) { return System && KeyRouter && KeyRouter->Press(key); },
                             this);
  KeyFilter->AddWindow(this);
  if (OutputForm)
    KeyFilter->AddWindow(OutputForm);
  // Must come before Subscribe, WireLiveMenus and the log replay, because those reach lists, bars
  // and the InfoBox that BuildLayout creates.
  BuildLayout();
  // The subscription is kept in FLiveSubscription; each live change arrives in LiveChanged with
  // its change flags.
  FLiveSubscription = System->Live->Subscribe([this](int changes) { LiveChanged(changes); });
  WireLiveMenus();
  LoadOutputTransform();
  // Lines logged before the window existed are replayed first; OnLog then appends each new line
  // and scrolls to it.
  for (const std::string& line : System->LogLines())
    InfoBox->addItem(Q(line));
  System->OnLog = [this](const std::string& line) {
    InfoBox->addItem(Q(line));
    InfoBox->scrollToBottom();
  };

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  // A tick every 32 ms is about 31 frames a second. The timer is only connected and started in
  // showEvent, when the drawing targets exist.
  Timer->setInterval(32);

  if (OutputForm) {
    // Resizing the output window rebinds its target and resizes its drawing surface, as the areas'
    // own windows do.
    OutputForm->OnResize = [this] { ViewAreaResize(TOutputForm::Target, OutputForm); };
  }
  // Installed on the whole application, so eventFilter sees resizes of the design list and keys
  // and focus loss of the instant editor.
  qApp->installEventFilter(this);
  // Records whether a saved window layout was applied.
  GeometryRestored = RestoreMainWindowLayout(this);
}

TMainForm::~TMainForm() {
  // The application-wide filter goes first, so no event reaches the form while it is being torn
  // down.
  qApp->removeEventFilter(this);
  // Only a crash leaves the recovery file behind.
  Services->CleanExit();
  // After a close through Finish these have already run: EmptyLists finds empty lists and
  // DestroySystem returns at once because System is null.
  EmptyLists();
  DestroySystem();
}

void TMainForm::BuildLayout() {
  auto* mainBar = new QToolBar(this);
  mainBar->setObjectName("MainBar");
  mainBar->setAccessibleName("MainBar");
  mainBar->setMovable(false);
  mainBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  addToolBar(Qt::TopToolBarArea, mainBar);
  AddButton(mainBar, "Button3", "Ausgabe anzeigen", 0, [this] {
    if (OutputForm)
      OutputForm->show();
  });

  // Six columns, named Col1 to Col6 for the saved layout.
  for (int i = 0; i < 6; ++i) {
    Cols[i] = new TDockColumn;
    Cols[i]->setObjectName(QString("Col%1").arg(i + 1));
    Cols[i]->setAccessibleName(QString("Col%1").arg(i + 1));
  }
  // Layout built from nested splitters: on the left Cols[0] beside Cols[1], above Cols[3]; Cols[2]
  // in the middle; on the right Cols[4] above Cols[5]. The sizes are only starting values in
  // pixels.
  auto* split1 = new QSplitter(Qt::Horizontal);
  split1->setObjectName("Split1");
  split1->addWidget(Cols[0]);
  split1->addWidget(Cols[1]);
  split1->setSizes({196, 209});
  auto* pnLeft = new QSplitter(Qt::Vertical);
  pnLeft->setObjectName("pnLeft");
  pnLeft->addWidget(split1);
  pnLeft->addWidget(Cols[3]);
  pnLeft->setSizes({400, 316});
  auto* pnView = new QSplitter(Qt::Vertical);
  pnView->setObjectName("pnView");
  pnView->addWidget(Cols[4]);
  pnView->addWidget(Cols[5]);
  pnView->setSizes({400, 354});
  auto* central = new QSplitter(Qt::Horizontal);
  central->setObjectName("Split2");
  central->addWidget(pnLeft);
  central->addWidget(Cols[2]);
  central->addWidget(pnView);
  central->setSizes({405, 300, 700});
  // No splitter may collapse a child, so no column can be dragged to zero width and vanish.
  for (QSplitter* s : {split1, pnLeft, pnView, central})
    s->setChildrenCollapsible(false);
  setCentralWidget(central);

  // Tabs appear in docking order. The view-list panels must be built before the area panels,
  // because BuildAreaPanel reads LiveviewList and PreviewList.
  TDockColumn::DockPanel(BuildSongsPanel(), Cols[0]);
  TDockColumn::DockPanel(BuildMediaPanel(), Cols[0]);
  TDockColumn::DockPanel(BuildBiblesPanel(), Cols[0]);
  TDockColumn::DockPanel(BuildServicePanel(), Cols[1]);
  TDockColumn::DockPanel(BuildFontsPanel(), Cols[3]);
  TDockColumn::DockPanel(BuildViewListPanel(true), Cols[2]);
  TDockColumn::DockPanel(BuildViewListPanel(false), Cols[2]);
  TDockColumn::DockPanel(BuildThemesPanel(), Cols[2]);
  TDockColumn::DockPanel(BuildAreaPanel(true), Cols[4]);
  TDockColumn::DockPanel(BuildAreaPanel(false), Cols[5]);
  TDockColumn::DockPanel(BuildInfoPanel(), Cols[3]);
  // The first tab of each column is the one shown at start.
  for (TDockColumn* column : Cols)
    column->setCurrentIndex(0);

  // The instant editor starts hidden and parented to the form; InstantEditStart moves it onto a
  // view list's viewport, and the event filter commits it on Escape, Ctrl+E or focus loss.
  InstantEdit = new QPlainTextEdit(this);
  InstantEdit->setObjectName("InstantEdit");
  InstantEdit->setAccessibleName("InstantEdit");
  InstantEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  InstantEdit->setStyleSheet("background-color: #ffffe1;");
  InstantEdit->hide();
  InstantEdit->installEventFilter(this);
}

// Adds an option button and a search line to the bar and ties the search line to the list through
// RefreshLibraryList.
QLineEdit* TMainForm::SearchBox(QToolBar* bar, TLibraryList* list, const char* name, const char* optionName) {
  auto* option = new QToolButton(bar);
  option->setObjectName(optionName);
  option->setToolTip("Suchkriterien festlegen");
  option->setAccessibleName("Suchkriterien festlegen");
  option->setText("▾");
  option->setPopupMode(QToolButton::InstantPopup);
  option->setMenu(new QMenu(option));
  bar->addWidget(option);
  auto* box = new QLineEdit(bar);
  box->setObjectName(name);
  box->setAccessibleName(name);
  box->setClearButtonEnabled(true);
  bar->addWidget(box);
  // Typing refreshes only when SearchWhileTyping is on; editingFinished (Return or focus loss)
  // always searches, so without live search the list updates once editing ends.
  connect(box, &QLineEdit::textChanged, this, [this, list](const QString& text) {
    if (System && System->SearchWhileTyping)
      RefreshLibraryList(list, text.toStdString());
  });
  connect(box, &QLineEdit::editingFinished, this, [this, list, box] {
    if (System)
      RefreshLibraryList(list, box->text().toStdString());
  });
  return box;
}

QWidget* TMainForm::BuildSongsPanel() {
  QWidget* panel = TabPanel("tabSongs", "Lieder", 1);
  QToolBar* bar = Bar(panel, "barSongs", 26);
  // A new song opens the editor with nullptr; nothing happens when no editor hook is set.
  AddButton(bar, "SongNew", "Neues Lied erstellen", 17, [this] {
    if (OpenSongEditor)
      OpenSongEditor(nullptr);
  });
  AddButton(bar, "SongEdit", "Lied bearbeiten", 20, [this] { SongEdit(); });
  AddButton(bar, "SongDelete", "Lied löschen", 22, [this] { DeleteSongs(); });
  bar->addSeparator();
  // Pattern for every "add" button: the Select* call fills Selection from this list, then
  // ToService or ToView passes that Selection on.
  AddButton(bar, "SongToService", "Lied zum Gottesdienst -\r\nablauf hinzufügen", 21, [this] {
    SelectSongs();
    ToService();
  });
  bar->addSeparator();
  AddButton(bar, "SongToPreview", "Liedvorschau", 4, [this] {
    SelectSongs();
    ToView(PreviewList);
  });
  AddButton(bar, "SongToLiveview", "Lied live anzeigen", 5, [this] {
    SelectSongs();
    ToView(LiveviewList);
  });
  QToolBar* search = Bar(panel, "barSongSearch", 24);
  // Extended selection, so several songs can go to the service or be deleted together.
  SongList = List(panel, "SongList", Filters::Songs, true);
  edSongSearch = SearchBox(search, SongList, "edSongSearch", "bSongSearchOpt");
  // A drag first fills Selection, so the drop target's OnDrop can pass it on like a button would.
  SongList->OnDragStart = [this] { SelectSongs(); };
  connect(SongList, &QListWidget::itemDoubleClicked, this, [this] { SongEdit(); });
  // Runs after the list exists, since it adds to both the bar and the panel.
  BuildSongExchange(bar, panel);
  return panel;
}

QWidget* TMainForm::BuildMediaPanel() {
  QWidget* panel = TabPanel("tabMedia", "Medien", 0);
  QToolBar* bar = Bar(panel, "barMedia", 26);
  // Importing (by the dialog or by dropping files on the list) and removing;
  // the commands ask and report themselves.
  auto import = [this](const QStringList& files) {
    // Shared by the import button and by files dropped on the list. An empty file list, for
    // example from a cancelled dialog, does nothing.
    std::vector<std::string> paths;
    for (const QString& file : files)
      paths.push_back(file.toStdString());
    if (System && !paths.empty()) {
      ImportMediaFiles(*System->Database, paths);
      // Re-runs the last search so the new media show up under it.
      RefreshLibraryList(MediaList, KeepSearch);
    }
  };
  // MediaFileChooser() yields a chooser that is called with the form as parent and returns the
  // chosen files.
  AddButton(bar, "MediaImport", "Medien importieren", 16, [this, import] { import(MediaFileChooser()(this)); });
  AddButton(bar, "MediaDelete", "Medien entfernen", 22, [this] {
    // Only rows with a reference give a GUID; RemoveMedia returns whether the list needs
    // refreshing.
    std::vector<int64_t> guids;
    for (int row : MediaList->SelectedRows())
      if (TDBRef* ref = MediaList->Ref(row))
        guids.push_back(ref->GUID);
    if (System && RemoveMedia(*System->Database, guids))
      RefreshLibraryList(MediaList, KeepSearch);
  });
  bar->addSeparator();
  AddButton(bar, "MediaAdd", "Medien zum Gottesdienst -\r\nablauf hinzufügen", 21, [this] {
    SelectMedia();
    ToService();
  });
  bar->addSeparator();
  AddButton(bar, "MediaToPreview", "Medienvorschau", 4, [this] {
    SelectMedia();
    ToView(PreviewList);
  });
  AddButton(bar, "MediaToLiveview", "Medien live anzeigen", 5, [this] {
    SelectMedia();
    ToView(LiveviewList);
  });
  QToolBar* search = Bar(panel, "barMediaSearch", 24);
  MediaList = List(panel, "MediaList", Filters::MediaItems, true);
  edMediaSearch = SearchBox(search, MediaList, "edMediaSearch", "bMediaSearchOpt");
  MediaList->OnDragStart = [this] { SelectMedia(); };
  // Files dropped on the list's viewport take the same path as the import button.
  new TFileDropFilter(MediaList->viewport(), import);
  return panel;
}

QWidget* TMainForm::BuildBiblesPanel() {
  QWidget* panel = TabPanel("tabBibles", "Bibel", 0);
  QToolBar* bar = Bar(panel, "barBibles", 26);
  AddButton(bar, "BibleImport", "Bibel importieren", 16, [this] { BibleTab->Import(); });
  AddButton(bar, "BibleDelete", "Bibel entfernen", 22, [this] { BibleTab->Remove(); });
  // No handler here: AttachChooser, below, wires this action once BibleTab exists.
  QAction* choose = AddButton(bar, "BibleChoose", "Zu verwendende\r\nBibel festlegen", 0, nullptr);
  bar->addSeparator();
  AddButton(bar, "BibleToService", "Bibeltext zum Gottesdienst -\r\nablauf hinzufügen", 21, [this] {
    BibleTab->SelectPassage();
    ToService();
  });
  bar->addSeparator();
  AddButton(bar, "BibleToPreview", "Bibeltext-Vorschau", 4, [this] {
    BibleTab->SelectPassage();
    ToView(PreviewList);
  });
  AddButton(bar, "BibleToLiveview", "Bibeltext live anzeigen", 5, [this] {
    BibleTab->SelectPassage();
    ToView(LiveviewList);
  });
  QToolBar* search = Bar(panel, "barBibleSearch", 24);
  BibleList = List(panel, "BibleList", Filters::Bibles, true);
  edBibleSearch = SearchBox(search, BibleList, "edBibleSearch", "bBibleSearchOpt");
  // BibleTab needs both the list and its search box, so it is built after them. The buttons above
  // reach BibleTab only when pressed, so they can be made first.
  BibleTab = new TBibleTab(this, BibleList, edBibleSearch);
  BibleTab->AttachChooser(bar, choose);
  BibleList->OnDragStart = [this] { BibleTab->SelectPassage(); };
  return panel;
}

QWidget* TMainForm::BuildServicePanel() {
  QWidget* panel = TabPanel("tabService", "GoDi", 2);
  QToolBar* bar = Bar(panel, "barService", 26);
  // Created here and used by the service buttons, the recovery tick, closeEvent, Finish and the
  // destructor, so the form relies on this panel being built.
  Services = new TServiceCommands(this);
  AddButton(bar, "ServiceNew", "Neuer Gottesdienstablauf", 17, [this] { Services->New(); });
  QAction* open = AddButton(bar, "ServiceOpen", "Gottesdienstablauf öffnen", 18, [this] { Services->Open(); });
  QAction* save = AddButton(bar, "ServiceSave", "Gottesdienstablauf speichern", 19, [this] { Services->Save(); });
  // The open and save actions and their button widgets are handed over so the service commands can
  // adjust them.
  Services->DecorateButtons(open, save, bar->widgetForAction(open), bar->widgetForAction(save));
  bar->addSeparator();
  AddButton(bar, "ServiceToPreview", "Gottesdienstablauf in\r\nder Vorschau starten", 4, [this] {
    SelectServiceItems();
    ToView(PreviewList);
  });
  AddButton(bar, "ServiceToLiveview", "Gottesdienstablauf\r\nlive starten", 5, [this] {
    // The selected entry (or the first) goes live; Page Down goes on from it.
    const int row = ServiceList->currentRow() >= 0 && ServiceList->currentItem()->isSelected()
                        ? ServiceList->currentRow()
                        : 0;
    // Example: with row 3 current and selected, entry 3 goes live; with the current row deselected
    // or no current row, entry 0 does.
    if (System)
      System->Live->GoToEntry(row);
  });
  QToolBar* items = Bar(panel, "barServiceItems", 26);
  AddButton(items, "ServiceItemUp", "Element nach oben\r\nverschieben", 13, [this] { MoveServiceItem(-1); });
  AddButton(items, "ServiceItemDown", "Element nach unten\r\nverschieben", 14, [this] { MoveServiceItem(+1); });
  AddButton(items, "ServiceItemDelete", "Element vom\r\nAblauf entfernen", 22, [this] { DeleteServiceItems(); });
  items->addSeparator();
  // A drop-down with the four language orders for a service element.
  auto* language = new QToolButton(items);
  language->setObjectName("bServiceItemLang");
  language->setToolTip("Sprache des\nElements festlegen");
  language->setAccessibleName("Sprache des Elements festlegen");
  language->setText("Sprache");
  auto* menu = new QMenu(language);
  menu->setObjectName("ctxServiceItemLang");
  for (const char* entry : {"nur Deutsch", "nur Englisch", "Deutsch - Englisch", "Englisch - Deutsch"})
    menu->addAction(entry);
  language->setMenu(menu);
  language->setPopupMode(QToolButton::InstantPopup);
  items->addWidget(language);
  // The label from the service commands sits above the list.
  panel->layout()->addWidget(Services->NameLabel());
  ServiceList = List(panel, "ServiceList", Filters::Services, false);
  ServiceList->OnDragStart = [this] { SelectServiceItems(); };
  // A drop is taken only if SelectionServiceable accepts the Selection filled by the drag's
  // source; OnDrop then adds it through ToService.
  ServiceList->OnAccept = [](QObject*) { return SelectionServiceable(); };
  ServiceList->OnDrop = [this] { ToService(); };
  return panel;
}

QWidget* TMainForm::BuildViewListPanel(bool live) {
  QWidget* panel = live ? TabPanel("tabLiveview", "Live", 5) : TabPanel("tabPreview", "Vorschau", 4);
  QToolBar* bar = Bar(panel, live ? "barLiveview" : "barPreview", 26);
  // View lists search nothing (empty filter); their rows are the steps of the view's current item,
  // filled by RefreshViewList.
  TLibraryList* list = List(panel, live ? "LiveviewList" : "PreviewList", std::string(), false);
  (live ? LiveviewList : PreviewList) = list;
  // Each handler captures the list pointer; ViewOf maps it to the live or preview view when the
  // handler runs.
  AddButton(bar, live ? "LiveviewEdit" : "PreviewEdit", "Bearbeiten", 20, [this, list] { EditViewSong(list); });
  bar->addSeparator();
  AddButton(bar, live ? "LiveviewPrevious" : "PreviewPrevious", "Zurück", 10, [this, list] { ViewPrevious(list); });
  AddButton(bar, live ? "LiveviewNext" : "PreviewNext", "Vor", 11, [this, list] { ViewNext(list); });
  AddButton(bar, live ? "LiveviewClose" : "PreviewClose", "Schließen", 12, [this, list] { ViewClose(list); });

  auto* menu = new QMenu(list);
  menu->setObjectName(live ? "ctxLiveviewList" : "ctxPreviewList");
  // Fills Selection from this list's current entry (useEntry true), so the chosen step is what
  // goes to the target view.
  auto show = [this, list](TLibraryList* target) {
    SelectViewEntry(list, true);
    ToView(target);
  };
  QAction* showLive = menu->addAction("Live anzeigen", this, [show, this] { show(LiveviewList); });
  QAction* showPreview = menu->addAction("Vorschau", this, [show, this] { show(PreviewList); });
  QAction* edit = menu->addAction("Bearbeiten", this, [this, list] { InstantEditStart(list); });
  // Keypad Enter does what Return does.
  showLive->setShortcuts(live ? QList<QKeySequence>{Qt::Key_Return, Qt::Key_Enter} : QList<QKeySequence>{Qt::Key_F5});
  // In the live list Return/Enter shows live and F7 sends to preview; in the preview list F5 shows
  // live and Return/Enter previews.
  showPreview->setShortcuts(live ? QList<QKeySequence>{Qt::Key_F7}
                                 : QList<QKeySequence>{Qt::Key_Return, Qt::Key_Enter});
  edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  // With WidgetShortcut the keys work only while this list has focus, which is why each action is
  // also added to the list.
  for (QAction* a : {showLive, showPreview, edit}) {
    a->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(a);
  }
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu pops up at the click, mapped from viewport to screen coordinates.
  connect(list, &QWidget::customContextMenuRequested, this, [list, menu](const QPoint& at) {
    // No menu without a selected entry.
    if (list->currentRow() >= 0 && list->currentItem()->isSelected())
      menu->popup(list->viewport()->mapToGlobal(at));
  });
  // Double-click re-shows the chosen entry in this list's own view.
  connect(list, &QListWidget::itemDoubleClicked, this,
          [show, this, live] { show(live ? LiveviewList : PreviewList); });
  // A drag carries the entry under the current row, as the menu does.
  list->OnDragStart = [this, list] { SelectViewEntry(list, true); };
  list->OnAccept = [](QObject*) { return SelectionServiceable(); };
  list->OnDrop = [this, list] { ToView(list); };
  // The delegate draws each step row using the view's current item control, fetched at paint time.
  list->setItemDelegate(new TStepListDelegate(
      [this, list]() -> TItemControl* {
        TViewControl* view = ViewOf(list);
        return view ? view->Current() : nullptr;
      },
      list));
  // A click repaints the rows so the delegate's drawing follows the new current row.
  connect(list, &QListWidget::itemClicked, list, [list] { list->viewport()->update(); });
  return panel;
}

QWidget* TMainForm::BuildThemesPanel() {
  QWidget* panel = TabPanel("tabThemes", "Designs", 3);
  QToolBar* bar = Bar(panel, "barThemes", 26);
  AddButton(bar, "ThemeNew", "Neues Design erstellen", 17, [this] {
    if (OpenThemeEditor)
      OpenThemeEditor(nullptr);
  });
  AddButton(bar, "ThemeEdit", "Design bearbeiten", 20, [this] { ThemeEdit(); });
  AddButton(bar, "ThemeDelete", "Design löschen", 22, [this] { ThemeDelete(); });
  bar->addSeparator();
  // The design becomes the service's default, again through Selection and ToService.
  AddButton(bar, "ThemeToService", "Design als Gottesdienst -\r\nstandard setzen", 21, [this] {
    SelectTheme();
    ToService();
  });
  bar->addSeparator();
  AddButton(bar, "ThemeToPreview", "Design permanent für Element\r\nin der Vorschau verwenden", 4, [this] {
    SelectTheme();
    ToView(PreviewList);
  });
  AddButton(bar, "ThemeToLiveview", "Design temporär für die\r\nLiveanzeige verwenden", 5, [this] {
    SelectTheme();
    ToView(LiveviewList);
  });
  // Number of tile columns, 1 to 4, starting at 2.
  auto* size = new QSlider(Qt::Horizontal, bar);
  size->setObjectName("tbThemeThumbsize");
  size->setAccessibleName("tbThemeThumbsize");
  size->setRange(1, 4);
  size->setValue(2);
  size->setFixedWidth(54);
  bar->addWidget(size);
  QToolBar* search = Bar(panel, "barThemeSearch", 24);
  ThemeList = List(panel, "ThemeList", Filters::Designs, false);
  edThemeSearch = SearchBox(search, ThemeList, "edThemeSearch", "bThemeSearchOpt");
  ThemeList->OnDragStart = [this] { SelectTheme(); };
  ThemeList->setItemDelegate(new TThemeTileDelegate(ThemeList));
  ThemeList->setStyleSheet("background: white;");
  // Tiles are laid out on each slider change and once now; eventFilter repeats this whenever the
  // list is resized.
  connect(size, &QSlider::valueChanged, this, [this](int columns) { ThemeThumbsizeChange(ThemeList, columns); });
  ThemeThumbsizeChange(ThemeList, size->value());
  // Kept for eventFilter, which needs the column count on resize.
  ThemeSize = size;
  return panel;
}

QWidget* TMainForm::BuildFontsPanel() {
  QWidget* panel = TabPanel("tabFonts", "Schriftarten", 7);
  QToolBar* bar = Bar(panel, "barFonts", 24);
  AddButton(bar, "FontNew", "Neue Schrift erstellen", 17, [this] { FontNew(); });
  AddButton(bar, "FontDelete", "Schrift löschen", 22, [this] { FontDelete(); });
  auto* body = new QSplitter(Qt::Horizontal, panel);
  body->setObjectName("SplitFont");
  auto* listHolder = new QWidget;
  // The holder needs a layout before List adds the font list to it.
  listHolder->setLayout(new QVBoxLayout);
  listHolder->layout()->setContentsMargins(0, 0, 0, 0);
  FontList = List(listHolder, "FontList", Filters::Fonts, false);
  // The search box shares the button bar; this panel has no separate search bar.
  edFontSearch = SearchBox(bar, FontList, "edFontSearch", "bFontSearchOpt");
  body->addWidget(listHolder);
  body->addWidget(BuildFontEditor());
  panel->layout()->addWidget(body);
  // Picking a font may ask to store the changes to the previous one; errors from saving or loading
  // are shown.
  connect(FontList, &QListWidget::itemClicked, this, [this] { Guarded([this] { FontSelect(); }); });
  FontList->OnDragStart = [this] { SelectFont(); };
  return panel;
}

// The editor works on FEditedFont: FontShow copies a font into the controls, edits only set
// FontChanged, and OK (FontSave) writes the controls back.
QWidget* TMainForm::BuildFontEditor() {
  pnEditFont = new QWidget;
  pnEditFont->setObjectName("pnEditFont");
  pnEditFont->setAccessibleName("pnEditFont");
  pnEditFont->setMinimumWidth(150);
  pnEditFont->setMaximumWidth(250);
  auto* layout = new QVBoxLayout(pnEditFont);
  // Small helpers: a caption label, naming a widget, and putting two widgets side by side.
  auto label = [&](const char* text) { layout->addWidget(new QLabel(text)); };
  auto named = [](QWidget* w, const char* name, const char* accessible) {
    w->setObjectName(name);
    w->setAccessibleName(accessible);
    return w;
  };
  auto row = [&](QWidget* a, QWidget* b) {
    auto* h = new QHBoxLayout;
    h->addWidget(a);
    h->addWidget(b);
    layout->addLayout(h);
  };
  label("Schriftname");
  edFontName = static_cast<QLineEdit*>(named(new QLineEdit, "edFontName", "Schriftname"));
  layout->addWidget(edFontName);
  label("Schriftart");
  cbFontFace = static_cast<QComboBox*>(named(new QComboBox, "cbFontFace", "Schriftart"));
  cbFontFace->setEditable(true);
  cbFontFace->addItems(QFontDatabase::families());
  layout->addWidget(cbFontFace);
  label("Größe und Farbe");
  tbFontSize = static_cast<QSlider*>(named(new QSlider(Qt::Horizontal), "tbFontSize", "Größe"));
  // Size range 8 to 200; PageUp/PageDown steps by 10.
  tbFontSize->setRange(8, 200);
  tbFontSize->setPageStep(10);
  bFontColor = static_cast<QPushButton*>(named(new QPushButton, "bFontColor", "Farbe"));
  // The slider's value as a number beside it, in the font's size units.
  auto* sizeValue = new QLabel(QString::number(tbFontSize->value()));
  sizeValue->setObjectName("lbFontSize");
  // Wide enough for "2000", so the label keeps its width as the number changes.
  sizeValue->setMinimumWidth(sizeValue->fontMetrics().horizontalAdvance("2000"));
  sizeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(tbFontSize, &QSlider::valueChanged, sizeValue, [sizeValue](int value) {
    sizeValue->setText(QString::number(value));
    sizeValue->setAccessibleName(QString("Größe %1").arg(value));
  });
  auto* sizeRow = new QWidget;
  auto* sizeLayout = new QHBoxLayout(sizeRow);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->addWidget(tbFontSize, 1);
  sizeLayout->addWidget(sizeValue);
  row(sizeRow, bFontColor);
  label("Schatten");
  tbFontShadowAlpha = static_cast<QSlider*>(named(new QSlider(Qt::Horizontal), "tbFontShadowAlpha", "Transparenz"));
  tbFontShadowAlpha->setRange(0, 100);
  tbFontShadowAlpha->setToolTip("Transparenz");
  bFontShadowColor = static_cast<QPushButton*>(named(new QPushButton, "bFontShadowColor", "Schattenfarbe"));
  row(tbFontShadowAlpha, bFontShadowColor);
  tbFontShadowBlur = static_cast<QSlider*>(named(new QSlider(Qt::Horizontal), "tbFontShadowBlur", "Unschärfe"));
  tbFontShadowBlur->setRange(0, 100);
  tbFontShadowBlur->setToolTip("Unschärfe");
  edFontShadowOffset = static_cast<QSpinBox*>(named(new QSpinBox, "edFontShadowOffset", "Offset"));
  edFontShadowOffset->setRange(0, 10);
  edFontShadowOffset->setToolTip("Offset");
  row(tbFontShadowBlur, edFontShadowOffset);
  label("Umrandung");
  edFontBorderSize = static_cast<QSpinBox*>(named(new QSpinBox, "edFontBorderSize", "Umrandung"));
  edFontBorderSize->setRange(0, 10);
  bFontBorderColor = static_cast<QPushButton*>(named(new QPushButton, "bFontBorderColor", "Umrandungsfarbe"));
  row(edFontBorderSize, bFontBorderColor);
  bFontEditFinished = static_cast<QPushButton*>(named(new QPushButton("OK"), "bFontEditFinished", "OK"));
  layout->addWidget(bFontEditFinished);
  layout->addStretch();
  // Disabled until FontShow receives a font.
  pnEditFont->setEnabled(false);

  // Edits only mark the font changed; textEdited is used rather than textChanged so setting the
  // text from code in FontShow does not count as an edit.
  connect(edFontName, &QLineEdit::textEdited, this, [this] { FontControlsChanged(); });
  connect(cbFontFace, &QComboBox::currentTextChanged, this, [this] { FontControlsChanged(); });
  for (QSlider* s : {tbFontSize, tbFontShadowAlpha, tbFontShadowBlur})
    connect(s, &QSlider::valueChanged, this, [this] { FontControlsChanged(); });
  for (QSpinBox* s : {edFontShadowOffset, edFontBorderSize})
    connect(s, &QSpinBox::valueChanged, this, [this] { FontControlsChanged(); });
  for (QPushButton* b : {bFontColor, bFontShadowColor, bFontBorderColor})
    connect(b, &QPushButton::clicked, this, [this, b] {
      // The dialog starts from the button's stored colour; Cancel returns an invalid colour and
      // changes nothing.
      const QColor chosen = QColorDialog::getColor(b->property("color").value<QColor>(), this);
      if (!chosen.isValid())
        return;
      // Packed with red in the low byte: (0x12, 0x34, 0x56) becomes 0x563412, the form ColourOf
      // unpacks.
      ShowColour(b, static_cast<uint32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
      FontControlsChanged();
    });
  // OK stores the font; errors are shown instead of leaving the handler.
  connect(bFontEditFinished, &QPushButton::clicked, this, [this] { Guarded([this] { FontSave(); }); });
  return pnEditFont;
}

QWidget* TMainForm::BuildInfoPanel() {
  QWidget* panel = TabPanel("tabInfoBox", "Info-Box", 0);
  QToolBar* bar = Bar(panel, "InfoBoxBar", 26);
  // Clears only the shown lines; System->LogLines is not touched.
  AddButton(bar, "bInfoBoxClear", "Info-Box leeren", 12, [this] { InfoBox->clear(); });
  // Opens the remote settings only when that hook is set.
  AddButton(bar, "bRemoteSettings", "Fernsteuerung", -1, [this] {
    if (OpenRemoteSettings)
      OpenRemoteSettings();
  });
  InfoBox = new QListWidget(panel);
  InfoBox->setObjectName("InfoBox");
  InfoBox->setAccessibleName("InfoBox");
  panel->layout()->addWidget(InfoBox);
  return panel;
}

namespace {
// A tab panel holding a toolbar and a drawing area centred below it, at the
// views' aspect.
class TAreaPanel : public QWidget {
public:
  // The drawing area kept at the views' aspect, and the toolbar laid over the panel's top.
  QWidget* Area = nullptr;
  QToolBar* BarWidget = nullptr;

protected:
  // Example: W 800, H 500, aspect 16/9: (500-60)×1.78 ≈ 782, capped at 800-30 = 770, so w 770 and
  // h 433; the area lands at x 15, y (500-433)/2+15 = 48, below the 38-pixel bar.
  void resizeEvent(QResizeEvent*) override {
    if (!System || !Area)
      return;
    const int W = width(), H = height();
    const double aspect = System->ViewAspect;
    // The width is the smaller of the panel width less 30 and what the height less 60 allows at
    // the aspect, and never below zero.
    const int w = std::max(0, std::min(W - 30, static_cast<int>((H - 60) * aspect)));
    const int h = static_cast<int>(w / aspect);
    // Shifted down 15 to clear the bar; the height is kept at least 1 so the window container
    // never gets an empty size.
    Area->setGeometry((W - w) / 2, (H - h) / 2 + 15, w, std::max(h, 1));
    if (BarWidget)
      BarWidget->setGeometry(0, 0, W, 38);
  }
};
} // namespace

// Builds the live or preview drawing tab: a bar of step buttons over an OpenGL window that is
// registered as a target in showEvent.
QWidget* TMainForm::BuildAreaPanel(bool live) {
  auto* panel = new TAreaPanel;
  panel->setObjectName(live ? "tabLiveviewArea" : "tabPreviewArea");
  panel->setToolTip(live ? "Live-Fenster" : "Vorschau-Fenster");
  panel->setAccessibleName(panel->toolTip());
  panel->setProperty("tag", live ? 5 : 4);
  auto* bar = new QToolBar(panel);
  bar->setObjectName(live ? "barLiveviewArea" : "barPreviewArea");
  bar->setIconSize(QSize(32, 32));
  panel->BarWidget = bar;
  // Read here and captured, so BuildViewListPanel must have run first.
  TLibraryList* list = live ? LiveviewList : PreviewList;
  AddButton(bar, live ? "LiveviewPrevious" : "PreviewPrevious", "Zurück", 10, [this, list] { ViewPrevious(list); });
  AddButton(bar, live ? "LiveviewNext" : "PreviewNext", "Vor", 11, [this, list] { ViewNext(list); });
  bar->addSeparator();
  AddButton(bar, live ? "LiveviewClose" : "PreviewClose", "Schließen", 12, [this, list] { ViewClose(list); });
  bar->addSeparator();
  if (live) {
    BuildLiveControls(bar);
    // Checkable with no handler here; it is kept in bScreenTransform.
    bScreenTransform = AddButton(bar, "bScreenTransform", "Ausgabe-\r\ntransformation", 6, nullptr);
    bScreenTransform->setCheckable(true);
    bar->addSeparator();
    // The video controls get the live view through a lambda, so they see null once the system is
    // gone.
    bar->addWidget(new TVideoControls([] { return System ? System->LiveView.get() : nullptr; }, bar));
  } else {
    AddButton(bar, "PreviewSwitchViews", "Live <> Preview", 0, [this] { SwitchViews(); });
  }
  auto* window = new TGLAreaWindow;
  window->setObjectName(live ? "LiveviewAreaWindow" : "PreviewAreaWindow");
  // The QWindow goes into a container widget so it can sit in the panel's layout.
  QWidget* area = QWidget::createWindowContainer(window, panel);
  area->setObjectName(live ? "LiveviewArea" : "PreviewArea");
  area->setAccessibleName(live ? "LiveviewArea" : "PreviewArea");
  // The tag matches the target number the renderer uses for this window.
  area->setProperty("tag", live ? 1 : 2);
  area->setMinimumSize(10, 1);
  area->setStyleSheet("background: black;");
  panel->Area = area;
  const int target = live ? 1 : 2;
  // Each resize rebinds the window to its target and sets the drawing size.
  window->OnResize = [this, target, window] { ViewAreaResize(target, window); };
  window->OnDragStart = [this, list] { SelectViewEntry(list, false); };
  // Drops from this same window are refused; other sources need a serviceable Selection.
  window->OnAccept = [window](QObject* source) { return source != window && SelectionServiceable(); };
  window->OnDrop = [this, list] { ToView(list); };
  (live ? LiveviewArea : PreviewArea) = area;
  (live ? LiveviewWindow : PreviewWindow) = window;
  return panel;
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs once: later shows (for example after a restore) skip the setup.
  if (FShown || !System)
    return;
  FShown = true;
  // Targets need native windows; RegisterTargets creates them before registering.
  RegisterTargets();
  connect(Timer, &QTimer::timeout, this, [this] {
    if (System && System->Renderer)
      System->Renderer->Frame();
    // Live changes and service edits write the recovery file at once (see
    // LiveChanged, RefreshServiceList); this once a second only catches what
    // changed some other way, so a standing slide costs no capture per frame.
    if (++FRecoveryTicks >= 31) {
      // 31 ticks of 32 ms is about 992 ms, so the service tick runs about once a second.
      FRecoveryTicks = 0;
      Services->Tick();
    }
  });
  Timer->start();
  // A library that did not answer at start (or later) fills the lists when it answers again.
  System->OnLibraryBack = [this] {
    for (TLibraryList* list : {SongList, MediaList, FontList, ThemeList})
      RefreshLibraryList(list, KeepSearch);
  };
  // The hook is set before Start, so an answer that comes during Start already reaches the lists.
  System->Start();
  // When the service is replaced as a whole, every list showing service, view or library content
  // is rebuilt.
  Services->OnServiceReplaced = [this] {
    RefreshServiceList();
    RefreshViewList(LiveviewList);
    RefreshViewList(PreviewList);
    for (TLibraryList* list : {SongList, MediaList, FontList, ThemeList})
      RefreshLibraryList(list, KeepSearch);
  };
  // Services->Started runs after System->Start, then the first fill of the service and library
  // lists.
  Services->Started();
  RefreshServiceList();
  for (TLibraryList* list : {SongList, MediaList, FontList, ThemeList})
    RefreshLibraryList(list, KeepSearch);
}

// Registers the drawing targets and gives each its draw and animation callbacks; all of this needs
// the system and the native windows.
void TMainForm::RegisterTargets() {
  auto drawPreview = [] {
    if (System)
      System->Preview->Draw();
  };
  try {
    // The output window comes first: the targets are numbered as the areas' tags say.
    // Both draw what the screen mode lets them show of the live view.
    if (OutputForm) {
      // create() gives the output form its native window, needed before it is registered.
      OutputForm->create();
      System->Renderer->RegisterTarget(TOutputForm::Target, OutputForm, [] {
        if (System)
          System->Live->Draw(true);
      });
    }
    LiveviewWindow->create();
    PreviewWindow->create();
    // Live area and output draw the same live view; the false/true argument tells the live control
    // which of the two it draws for.
    System->Renderer->RegisterTarget(1, LiveviewWindow, [] {
      if (System)
        System->Live->Draw(false);
    });
    // The preview target draws only the preview.
    System->Renderer->RegisterTarget(2, PreviewWindow, drawPreview);
    // While a transition runs in its view, a target draws every frame.
    for (int target : {TOutputForm::Target, 1})
      if (TOGLContext* context = System->Renderer->GetTarget(target)) {
        // The Animating and Held callbacks let the renderer ask the live control about this target
        // on each frame.
        const bool output = target == TOutputForm::Target;
        context->Animating = [output] { return System && System->Live->Animating(output); };
        context->Held = [output] { return System && System->Live->Held(output); };
      }
    if (TOGLContext* context = System->Renderer->GetTarget(2))
      context->Animating = [] { return System && System->Preview->Animating(); };
    // First sizes for each surface; later resizes come through the windows' OnResize hooks.
    if (OutputForm)
      ViewAreaResize(TOutputForm::Target, OutputForm);
    ViewAreaResize(1, LiveviewWindow);
    ViewAreaResize(2, PreviewWindow);
  } catch (const std::exception& e) {
    // A failure skips the remaining registrations and is shown with an "OpenGL: " prefix.
    ShowMessage(std::string("OpenGL: ") + e.what());
  }
}

// Binds the window to its render target and sets the surface size in physical pixels.
void TMainForm::ViewAreaResize(int target, TGLAreaWindow* window) {
  // Without a native handle there is nothing to bind; the resize from RegisterTargets after
  // create() does it.
  if (!System || !System->Renderer || !window || !window->handle())
    return;
  Guarded([&] {
    System->Renderer->BindWindow(target, window);
    if (TOGLContext* context = System->Renderer->GetTarget(target)) {
      // Example: a 400×225 window at ratio 1.5 gives 600×337, since 337.5 is truncated.
      const qreal ratio = window->devicePixelRatio();
      context->SetSize(static_cast<int>(window->width() * ratio), static_cast<int>(window->height() * ratio));
    }
  });
}

// Empties every list that exists before the system goes, so no row outlives the data it came from.
void TMainForm::EmptyLists() {
  for (TLibraryList* list :
       {SongList, MediaList, BibleList, FontList, ThemeList, LiveviewList, PreviewList, ServiceList})
    if (list)
      list->FillList({});
}

// Clears everything that points into the system, then deletes it.
void TMainForm::DestroySystem() {
  if (!System)
    return;
  if (Timer)
    Timer->stop();
  // The timer, Selection and edited font are let go first, so nothing reaches into the system
  // while it is deleted.
  Selection().Clear(false);
  FEditedFont.SetTarget(nullptr);
  KeyRouter.reset();
  TSystem* system = System;
  // System is null before the delete, so callbacks that run during the deletion find no system and
  // return; OnLog is dropped so no late line goes to the InfoBox.
  System = nullptr;
  system->OnLog = nullptr;
  delete system;
}

// Asks whether to save the service; only a yes or no ends the program, cancelling keeps it
// running.
void TMainForm::closeEvent(QCloseEvent* event) {
  // Finish sets FClosing; a close arriving after that (for example from quit) is accepted without
  // asking again.
  if (FClosing) {
    event->accept();
    return;
  }
  bool goOn = true;
  // If AskToSave throws, the message is shown and goOn stays true, so the window still closes.
  Guarded([&] { goOn = Services->AskToSave(); });
  if (!goOn) {
    event->ignore();
    return;
  }
  event->accept();
  Finish(false);
}

// Ends the program without asking; unsaved service changes are kept for the next start.
void TMainForm::EndWithoutAsking() {
  if (FClosing)
    return;
  // Code waiting on a question, a dialog or a menu returns before the system
  // goes: each is cancelled, and the end is tried again from the message loop.
  QWidget* waiting = QApplication::activePopupWidget();
  if (!waiting)
    waiting = QApplication::activeModalWidget();
  if (waiting) {
    if (auto* dialog = qobject_cast<QDialog*>(waiting))
      dialog->reject();
    else
      waiting->close();
    // Tries again after 20 ms, until no popup or modal widget remains.
    QTimer::singleShot(20, this, [this] { EndWithoutAsking(); });
    return;
  }
  // The other windows store their places as they are hidden.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible())
      window->hide();
  Finish(true);
}

// Saves window places, ends the service commands, tears down the system and schedules quit;
// FClosing makes later closes and EndWithoutAsking calls return at once.
void TMainForm::Finish(bool keepUnsaved) {
  FClosing = true;
  // Places are saved first, while the windows still exist.
  SaveOutputPlace();
  SaveMainWindowLayout(this);
  // keepUnsaved true keeps unsaved service changes (EndWithoutAsking); false takes the clean exit.
  if (keepUnsaved)
    Services->EndWithoutAsking();
  else
    Services->CleanExit();
  EmptyLists();
  DestroySystem();
  if (OutputForm)
    OutputForm->hide();
  // Quit is queued so the current handler returns before the event loop ends.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// Sees events of every object in the application, because the filter is installed on qApp.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The tiles follow the design list's own width (after its panel's layout).
  if (event->type() == QEvent::Resize && ThemeList && watched == ThemeList && ThemeSize)
    QTimer::singleShot(0, ThemeList, [this] { ThemeThumbsizeChange(ThemeList, ThemeSize->value()); });
  // While the instant editor has focus, its keys are handled here before the editor sees them.
  if (watched == InstantEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape and Ctrl+E both commit the edit through InstantEditDone; the key is swallowed so the
    // editor does not act on it.
    if (key->key() == Qt::Key_Escape || (key->key() == Qt::Key_E && key->modifiers() & Qt::ControlModifier)) {
      InstantEditDone();
      return true;
    }
  }
  // Losing focus also commits; false lets the focus event continue to the editor.
  if (watched == InstantEdit && event->type() == QEvent::FocusOut && InstantEdit->isVisible()) {
    InstantEditDone();
    return false;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Routes a bare key code, with no modifiers set, through the same router as the key filter.
bool TMainForm::FormKeyUp(int key) {
  if (!System || !KeyRouter)
    return false;
  TKeyStroke stroke;
  stroke.Key = key;
  return KeyRouter->Press(stroke);
}

// ---- Library lists and the Selection ----

void TMainForm::RefreshLibraryList(TLibraryList* list, const std::string& search) {
  // Re-runs a list's search; with KeepSearch the list's stored text is searched again.
  if (!System || !list)
    return;
  if (search != KeepSearch)
    list->SearchText = search;
  // The bible list is searched by BibleTab rather than by the database search.
  if (list == BibleList)
    return BibleTab->Search(list->SearchText);
  list->FillList(System->Database->Search(list->SearchText, list->Filter(), System->SearchTags));
  // Each song search also updates the starter offer.
  if (list == SongList)
    UpdateStarterOffer();
}

// Rebuilds the service list from the system's service, one row per element.
void TMainForm::RefreshServiceList() {
  if (!System)
    return;
  std::vector<std::string> names;
  if (auto* service = System->Service.As<TService>()) {
    // Pack runs before the rows are counted, so Count and Control see the packed service.
    service->Pack();
    for (int i = 0; i < service->Count(); ++i) {
      TItemControl* control = service->Control(i);
      // An element without a control or item still gets a row with an empty name, so row i stays
      // element i.
      names.push_back(control && control->GetItem() ? control->GetItem()->Name : std::string());
    }
  }
  ServiceList->FillNames(names);
  // Brings the recovery data up to date right after the edit, as the timer's note says.
  Services->Tick();
}

// Maps a view list to its view; any other list, or no system, gives null.
TViewControl* TMainForm::ViewOf(TLibraryList* list) const {
  if (!System)
    return nullptr;
  if (list == LiveviewList)
    return System->LiveView.get();
  if (list == PreviewList)
    return System->Preview.get();
  return nullptr;
}

// One row per step of the view's current item; no current item empties the list.
void TMainForm::RefreshViewList(TLibraryList* list) {
  TViewControl* view = ViewOf(list);
  if (!view)
    return;
  std::vector<std::string> steps;
  if (TItemControl* current = view->Current())
    steps = ItemSteps(*current, System->ListBlankSteps);
  list->FillNames(steps);
}

// A changed song can appear in the service, the song list and both views, so all are rebuilt.
void TMainForm::RefreshAfterSongChange() {
  RefreshServiceList();
  RefreshLibraryList(SongList, KeepSearch);
  RefreshViewList(LiveviewList);
  RefreshViewList(PreviewList);
}

namespace {
// Loads the entry behind a row through the given loader; a row without a reference, no system, or
// an EInvalidCast from the loader gives null.
template <class T> T* LoadEntry(TLibraryList* list, int row, T* (*loader)(TDatabase&, int64_t)) {
  TDBRef* ref = list->Ref(row);
  if (!ref || !System)
    return nullptr;
  try {
    return loader(*System->Database, ref->GUID);
  } catch (const EInvalidCast&) {
    return nullptr;
  }
}
} // namespace

// Fills Selection with the selected songs.
void TMainForm::SelectSongs() {
  Selection().Clear(false);
  const std::vector<int> rows = SongList->SelectedRows();
  if (rows.size() == 1) {
    // With one selected row the focused row is preferred, falling back to the selected one;
    // several rows load in list order.
    Selection().Add(LoadEntry<TSong>(SongList, SongList->FocusedRow() >= 0 ? SongList->FocusedRow() : rows[0],
                                     &TSong::Load));
  } else {
    for (int row : rows)
      if (TSong* song = LoadEntry<TSong>(SongList, row, &TSong::Load))
        Selection().Add(song);
  }
  // A gone row loads nothing; an empty entry must not stay.
  Selection().Remove(nullptr);
  // Trailing empty entries are removed one at a time from the end.
  while (Selection().Count() > 0 && !Selection().ItemAt(Selection().Count() - 1))
    Selection().Delete(Selection().Count() - 1);
}

// Fills Selection with the selected media.
void TMainForm::SelectMedia() {
  Selection().Clear(false);
  // Several selected media go to the service in list order, like songs.
  const std::vector<int> rows = MediaList->SelectedRows();
  if (rows.size() > 1) {
    for (int row : rows)
      if (TMedia* medium = LoadEntry<TMedia>(MediaList, row, &TMedia::Load))
        Selection().Add(medium);
  } else if (TMedia* medium = LoadEntry<TMedia>(MediaList, MediaList->FocusedRow(), &TMedia::Load)) {
    Selection().Add(medium);
  }
}

// Only the focused design is used, even if another row is selected.
void TMainForm::SelectTheme() {
  Selection().Clear(false);
  if (TTheme* design = LoadEntry<TTheme>(ThemeList, ThemeList->FocusedRow(), &TTheme::Load))
    Selection().Add(design);
}

// Only the focused font is used.
void TMainForm::SelectFont() {
  Selection().Clear(false);
  if (TFont* font = LoadEntry<TFont>(FontList, FontList->FocusedRow(), &TFont::Load))
    Selection().Add(font);
}

// Puts a copy of the selected service element into Selection.
void TMainForm::SelectServiceItems() {
  Selection().Clear(false);
  auto* service = System ? System->Service.As<TService>() : nullptr;
  const int row = ServiceList->currentRow();
  // Nothing goes into Selection unless the current row is in range and selected.
  if (!service || row < 0 || row >= service->Count() || !ServiceList->item(row)->isSelected())
    return;
  // The copy is Reset, so dragging or previewing it leaves the service element as it is.
  if (TItemControl* control = service->Control(row))
    Selection().Add(control->Copy()->Reset());
}

// Puts a copy of a view's current item into Selection; with useEntry the current row's text is
// kept as the state it is copied at.
void TMainForm::SelectViewEntry(TLibraryList* list, bool useEntry) {
  Selection().Clear(false);
  TViewControl* view = ViewOf(list);
  if (!view || !view->Current())
    return;
  std::string state;
  // The row's text names the step; without it the state is empty.
  if (useEntry && list->currentRow() >= 0)
    state = list->currentItem()->text().toStdString();
  Selection().Add(CopyViewControl(*view, state));
}

// Hands Selection to the service and shows the result.
void TMainForm::ToService() {
  if (!System)
    return;
  SelectionToService(*System);
  RefreshServiceList();
}

// Hands Selection to the list's view; the last argument tells whether that view is the live one.
void TMainForm::ToView(TLibraryList* list) {
  TViewControl* view = ViewOf(list);
  if (!view)
    return;
  SelectionToView(*System, *view, list == LiveviewList);
  RefreshViewList(list);
  // lcItem marks a live item change and lcPreview a preview change, for the live control's
  // subscribers.
  System->Live->Touch(list == LiveviewList ? lcItem : lcPreview);
}

// ---- The views ----

void TMainForm::ViewNext(TLibraryList* list) {
  // Live steps go through the live control; preview steps move the preview view directly, repaint
  // its rows and tick the recovery data.
  if (list == LiveviewList && System) {
    System->Live->StepNext();
    return;
  }
  if (TViewControl* view = ViewOf(list)) {
    view->Move(+1, VerseStep);
    list->viewport()->update();
    Services->Tick();
  }
}

void TMainForm::ViewPrevious(TLibraryList* list) {
  if (list == LiveviewList && System) {
    System->Live->StepPrevious();
    return;
  }
  if (TViewControl* view = ViewOf(list)) {
    // Steps back by VerseStep, like ViewNext steps forward.
    view->Move(-1, VerseStep);
    list->viewport()->update();
    Services->Tick();
  }
}

// Empties the view and its list, then reports the change like ToView does.
void TMainForm::ViewClose(TLibraryList* list) {
  if (TViewControl* view = ViewOf(list)) {
    view->Clear();
    RefreshViewList(list);
    System->Live->Touch(list == LiveviewList ? lcItem : lcPreview);
  }
}

// Opens the song editor for the view's current item if that item is a song.
void TMainForm::EditViewSong(TLibraryList* list) {
  TViewControl* view = ViewOf(list);
  if (!view || !view->Current())
    return;
  if (auto* song = dynamic_cast<TSong*>(view->Current()->GetItem()); song && OpenSongEditor)
    OpenSongEditor(song);
}

void TMainForm::SwitchViews() {
  if (!System)
    return;
  // The free SwitchViews exchanges the views; both lists then refresh and both changes are
  // reported at once.
  halvyn::SwitchViews(*System);
  RefreshViewList(LiveviewList);
  RefreshViewList(PreviewList);
  System->Live->Touch(lcItem | lcPreview);
}

// Opens the in-place editor over a view-list entry, with that slide's text.
void TMainForm::InstantEditStart(TLibraryList* list) {
  TViewControl* view = ViewOf(list);
  QListWidgetItem* entry = list->currentItem();
  if (!view || !entry || !view->Current() || !view->Current()->GetItem())
    return;
  // The entry's text is kept as the state; InstantEditDone applies the edit to that same state.
  InstantEditState = entry->text().toStdString();
  QString text = Q(SlideText(*view, InstantEditState));
  // Windows line breaks become "\n" for the editor and are restored in InstantEditDone.
  text.replace("\r\n", "\n");
  InstantEdit->setPlainText(text);
  QRect rect = list->visualItemRect(entry);
  TRef<TItemControl> copy(CopyViewControl(*view, InstantEditState));
  // For a step with verse 0 the editor's top moves down 22 pixels.
  if (copy && copy->Verse == 0) {
    // The title band stays visible.
    rect.setTop(rect.top() + 22);
  }
  // Parenting to the viewport puts the editor exactly over the entry's rectangle.
  InstantEdit->setParent(list->viewport());
  InstantEdit->setGeometry(rect);
  FInstantEditList = list;
  InstantEdit->show();
  InstantEdit->setFocus();
}

// Applies the instant editor's text to the stored state and refreshes both view lists; nothing
// happens if the editor is already hidden.
void TMainForm::InstantEditDone() {
  if (!InstantEdit->isVisible())
    return;
  InstantEdit->hide();
  TLibraryList* list = FInstantEditList;
  // The list is forgotten before applying, so the editor is tied to no list afterwards.
  FInstantEditList = nullptr;
  TViewControl* view = ViewOf(list);
  if (!view || !System)
    return;
  QString text = InstantEdit->toPlainText();
  text.replace("\n", "\r\n");
  ApplyInstantEdit(*System, *view, InstantEditState, text.toStdString());
  RefreshViewList(LiveviewList);
  RefreshViewList(PreviewList);
}

// ---- The service ----

void TMainForm::MoveServiceItem(int delta) {
  if (!System)
    return;
  // -1 when no row is current and selected.
  const int selected =
      ServiceList->currentRow() >= 0 && ServiceList->currentItem()->isSelected() ? ServiceList->currentRow() : -1;
  // Example: row 3 selected with delta -1 asks to move 3 to 2; the returned row becomes current,
  // and an out-of-range result clears the selection.
  const int now = halvyn::MoveServiceItem(*System, selected, selected + delta, selected);
  RefreshServiceList();
  if (now >= 0 && now < ServiceList->count())
    ServiceList->setCurrentRow(now);
  else {
    ServiceList->clearSelection();
    ServiceList->setCurrentRow(-1);
  }
}

// Removes the selected service element after a confirmation.
void TMainForm::DeleteServiceItems() {
  auto* service = System ? System->Service.As<TService>() : nullptr;
  const int row = ServiceList->currentRow();
  if (!service || row < 0 || !ServiceList->currentItem()->isSelected())
    return;
  if (!Confirm(Confirmation, "Wollen Sie die 1 ausgewählten Gottesdienst-\r\nElemente wirklich vom Ablauf entfernen?"))
    return;
  service->Delete(row);
  RefreshServiceList();
}

// Deletes every selected song that has a reference, after confirming with their count.
void TMainForm::DeleteSongs() {
  const std::vector<int> rows = SongList->SelectedRows();
  std::vector<int64_t> guids;
  for (int row : rows)
    if (TDBRef* ref = SongList->Ref(row))
      guids.push_back(ref->GUID);
  // The separator entry (no reference) is no song: it is neither counted nor asked about.
  if (guids.empty() || !System)
    return;
  if (!Confirm(Confirmation, "Wollen Sie die " + std::to_string(guids.size()) +
                                 " ausgewählten Lieder\r\nwirklich von der Datenbank löschen?"))
    return;
  // Each song is deleted, then every list that may show one is rebuilt.
  for (int64_t guid : guids)
    System->Database->Delete(guid);
  RefreshServiceList();
  RefreshLibraryList(SongList, KeepSearch);
  RefreshViewList(LiveviewList);
  RefreshViewList(PreviewList);
}

// Opens the song editor on the first song Selection holds.
void TMainForm::SongEdit() {
  SelectSongs();
  auto* song = dynamic_cast<TSong*>(Selection().ItemAt(0));
  if (song && OpenSongEditor)
    OpenSongEditor(song);
}

// Opens the design editor on the focused design.
void TMainForm::ThemeEdit() {
  SelectTheme();
  auto* design = dynamic_cast<TTheme*>(Selection().ItemAt(0));
  if (design && OpenThemeEditor)
    OpenThemeEditor(design);
}

// Deletes the focused design after confirmation.
void TMainForm::ThemeDelete() {
  TDBRef* ref = ThemeList->Ref(ThemeList->FocusedRow());
  if (ref && System &&
      Confirm(Confirmation, "Wollen Sie das ausgewählte Design\r\nwirklich von der Datenbank löschen?"))
    System->Database->Delete(ref->GUID);
  // The list is refreshed whether or not anything was deleted.
  RefreshLibraryList(ThemeList, KeepSearch);
}

// ---- The font panel ----

namespace {
// Unpacks a colour with red in the low byte; 0x563412 gives (0x12, 0x34, 0x56).
QColor ColourOf(uint32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }
uint32_t ColorValue(const QPushButton* button) {
  const QColor c = button->property("color").value<QColor>();
  return static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
} // namespace

// Stores the colour as the button's "color" property, where ColorValue and the colour dialog read
// it, and paints the button with it.
void TMainForm::ShowColour(QPushButton* button, uint32_t color) {
  const QColor c = ColourOf(color);
  button->setProperty("color", c);
  button->setStyleSheet(QString("background-color: %1;").arg(c.name()));
}

void TMainForm::FontControlsChanged() { FontChanged = true; }

// Copies a font into the editor controls (or just disables the editor for null) and marks it
// unchanged.
void TMainForm::FontShow(TFont* font) {
  FEditedFont.SetTarget(font);
  pnEditFont->setEnabled(font != nullptr);
  if (font) {
    // Signals are held back so filling the controls does not set FontChanged.
    const QSignalBlocker b1(edFontName), b2(cbFontFace), b3(tbFontSize), b4(tbFontShadowAlpha), b5(tbFontShadowBlur),
        b6(edFontShadowOffset), b7(edFontBorderSize);
    edFontName->setText(Q(font->Name));
    cbFontFace->setCurrentText(Q(font->Face));
    tbFontSize->setValue(font->Size);
    ShowColour(bFontColor, RGBAToColor(font->Color));
    ShowColour(bFontShadowColor, RGBAToColor(font->ShadowColor));
    // Alpha 0 to 1 shows as 0 to 100; 0.35 gives 35.
    tbFontShadowAlpha->setValue(static_cast<int>(font->ShadowColor.A * 100));
    // Stored doubles: a NaN or 1e300 from a library must not reach a plain conversion.
    tbFontShadowBlur->setValue(TruncClamped(font->ShadowBlur * 100, -1000000, 1000000));
    // Blur and offset show in hundredths: 0.05 gives 5. The slider and spin box then keep the
    // value within their ranges.
    edFontShadowOffset->setValue(TruncClamped(font->ShadowOffset * 100, -1000000, 1000000));
    edFontBorderSize->setValue(font->BorderWidth);
    ShowColour(bFontBorderColor, RGBAToColor(font->BorderColor));
  }
  // The size's number follows the slider, whose signals were held back above.
  if (auto* sizeValue = findChild<QLabel*>("lbFontSize"))
    sizeValue->setText(QString::number(tbFontSize->value()));
  // Reset last, after all controls are filled.
  FontChanged = false;
}

// Writes the editor controls back into the edited font and stores it; nothing happens without a
// font, a change or a system.
void TMainForm::FontSave() {
  auto* font = FEditedFont.As<TFont>();
  if (!font || !FontChanged || !System)
    return;
  font->Name = edFontName->text().toStdString();
  font->SetFace(cbFontFace->currentText().toStdString());
  font->SetSize(tbFontSize->value());
  font->SetColor(ColorToRGBA(ColorValue(bFontColor), 1));
  // The shadow alpha slider comes back as a fraction: 35 gives 0.35.
  font->SetShadowColor(ColorToRGBA(ColorValue(bFontShadowColor), static_cast<float>(tbFontShadowAlpha->value() / 100.0)));
  font->SetShadowBlur(tbFontShadowBlur->value() / 100.0);
  font->SetShadowOffset(edFontShadowOffset->value() / 100.0);
  font->SetBorderWidth(edFontBorderSize->value());
  font->SetBorderColor(ColorToRGBA(ColorValue(bFontBorderColor), 1));
  // The font is rebuilt from its new values before it is stored.
  font->Rebuild();
  // On a failed store FontChanged stays true, so FontSelect and FontNew stay on the changed font;
  // the last log line is added to the message.
  if (!System->Database->Save(font)) {
    // The panel keeps the style and its change; OK again stores it.
    const std::vector<std::string>& log = System->LogLines();
    ShowMessage("Die Schriftart konnte nicht gespeichert werden. Die Änderungen bleiben erhalten; "
                "bitte später noch einmal OK drücken." +
                (log.empty() ? std::string() : "\n\n" + log.back()));
    return;
  }
  RefreshLibraryList(FontList, KeepSearch);
  // Cleared only after a successful store.
  FontChanged = false;
}

// Switches the editor to the clicked font, first offering to store changes to the current one.
void TMainForm::FontSelect() {
  if (FontChanged &&
      Confirm(Confirmation, "Die aktuelle Schriftart wurde geändert.\r\nSollen die Änderungen übenommen werden?")) {
    FontSave();
    if (FontChanged)
      return; // not stored: the panel stays on the changed style
  }
  // Declined changes are dropped here.
  FontChanged = false;
  if (TDBRef* ref = FontList->Ref(FontList->FocusedRow()); ref && System)
    FontShow(TFont::Load(*System->Database, ref->GUID));
}

// Stores pending changes, then opens a blank font marked changed so that OK stores it.
void TMainForm::FontNew() {
  FontSave();
  if (FontChanged)
    return; // not stored: the panel stays on the changed style
  // Starting as changed means OK saves the new font even if no control is touched.
  FontShow(new TFont);
  FontChanged = true;
}

// Deletes the focused font after confirmation and refreshes the list either way.
void TMainForm::FontDelete() {
  TDBRef* ref = FontList->Ref(FontList->FocusedRow());
  if (ref && System &&
      Confirm(Confirmation, "Wollen Sie die ausgewählte Schriftart\r\nwirklich von der Datenbank löschen?"))
    System->Database->Delete(ref->GUID);
  RefreshLibraryList(FontList, KeepSearch);
}

} // namespace halvyn
