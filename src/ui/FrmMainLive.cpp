// The main window's live controls: the screen mode button and its marker,
// the output transformation, what comes next, the language menus, and the
// output window's screen (chosen from a menu, remembered in the Qt settings,
// followed when screens come and go).
#include <QAction>
#include <cmath>
#include <algorithm>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "app/UKeyRouter.h"
#include "app/USystem.h"
#include "platform/Dialogs.h"
#include "render/URenderer.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/ServiceCommands.h"
#include "ui/Icons.h"
#include "ui/LibraryList.h"

namespace halvyn {
namespace {
// Indexed by language mode number, so the order must match the modes passed to SetEntryLanguage
// and SetLiveLanguage; the Sprache submenu of the live list takes its entries from here in this
// order.
const char* const LanguageCaptions[LanguageModeCount] = {"nur Deutsch", "nur Englisch", "Deutsch - Englisch",
                                                         "Englisch - Deutsch"};
// Indexed directly by a TScreenMode value, so the order must follow the enumeration; each use
// first checks HasHalvynIcon, so a number without an icon leaves the entry or button without one.
const int ModeIcons[] = {23, 24, 25, 0, 22}; // none, black, freeze, background, disabled

// The program's own settings file (never the library).
QSettings Store() { return QSettings(QSettings::UserScope, "Halvyn", "Halvyn"); }

// Builds the menu caption from the screen's name, its model appended only when it is non-empty and
// differs from the name, and the pixel size; for example, name "DP-1", model "M" and geometry 1920
// by 1080 give "DP-1 - M (1920 × 1080)".
QString ScreenCaption(const QScreen* screen) {
  const QRect r = screen->geometry();
  QString name = screen->name();
  if (!screen->model().isEmpty() && screen->model() != name)
    name += " - " + screen->model();
  return QString("%1 (%2 × %3)").arg(name).arg(r.width()).arg(r.height());
}

// The screen remembered by name; of several of one name (separate X
// screens), the one of the remembered size and place.
QScreen* RememberedScreen(const QString& name, const QRect& geometry) {
  // The first screen with the name is kept; a later one of the same name replaces it only if its
  // geometry equals the remembered one, so without a geometry match the first by name wins, and
  // with no name match the result is nullptr.
  QScreen* found = nullptr;
  for (QScreen* candidate : QGuiApplication::screens())
    if (candidate->name() == name && (!found || candidate->geometry() == geometry))
      found = candidate;
  return found;
}

// Tells when a window is shown or hidden.
class TVisibilityWatch : public QObject {
public:
  TVisibilityWatch(QObject* parent, std::function<void(bool)> changed) : QObject(parent), Changed(std::move(changed)) {}
  // Only Show and Hide events reach the callback; returning false lets every event go on to the
  // watched widget unchanged.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
      Changed(event->type() == QEvent::Show);
    return false;
  }
  std::function<void(bool)> Changed;
};

// Runs a command from a menu slot and turns any std::exception into a message box, so a failing
// command does not leave the Qt slot with an exception.
void Guard(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}
} // namespace

// The mode menu has entries for four modes, smNone having none; ShowScreenMode later finds the
// entries by their object names to set the checks and the button's text and icon.
void TMainForm::BuildLiveControls(QToolBar* bar) {
  bScreenModes = new QToolButton(bar);
  bScreenModes->setObjectName("bScreenModes");
  bScreenModes->setToolTip("Ausgabemodus");
  bScreenModes->setAccessibleName("Ausgabemodus");
  bScreenModes->setText("Modus");
  bScreenModes->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* menu = new QMenu(bScreenModes);
  menu->setObjectName("ctxScreenModes");
  for (TScreenMode mode : {smBlack, smFreeze, smBackground, smDisabled}) {
    QAction* entry = menu->addAction(QString::fromStdString(ScreenModeCaption(mode)));
    // The object name carries the mode's number, which ShowScreenMode compares with the current
    // mode to check exactly one entry.
    entry->setObjectName(QString("ScreenMode%1").arg(mode));
    entry->setCheckable(true);
    if (HasHalvynIcon(ModeIcons[mode]))
      entry->setIcon(HalvynIcon(ModeIcons[mode]));
    // The handler looks up System when it fires, so a menu built before or outliving the system
    // does nothing instead of using it.
    connect(entry, &QAction::triggered, this, [mode] {
      Guard([mode] {
        if (System)
          System->Live->ToggleScreenMode(mode);
      });
    });
  }
  menu->addSeparator();
  QAction* reset = menu->addAction("Ausgabetransformation zurücksetzen");
  reset->setObjectName("ScreenTransformReset");
  connect(reset, &QAction::triggered, this, [] {
    if (System)
      System->Live->ResetOutputTransform();
  });
  // A system setting, remembered: slides too large for their field are drawn smaller.
  QAction* fit = menu->addAction("Text an Feld anpassen");
  fit->setObjectName("FitText");
  fit->setCheckable(true);
  // Defaults to on when the setting was never stored; the value is given to System here only if
  // the system already exists.
  fit->setChecked(Store().value("Output/FitText", true).toBool());
  if (System)
    System->FitText = fit->isChecked();
  // Connected after setChecked, so the initial state is not written back to the settings; each
  // later toggle updates the system, stores the choice and asks for a redraw.
  connect(fit, &QAction::toggled, this, [](bool on) {
    if (!System)
      return;
    System->FitText = on;
    Store().setValue("Output/FitText", on);
    RequestRedraw();
  });
  bScreenModes->setMenu(menu);
  // InstantPopup makes a click on the button open the menu, so the button has no action of its
  // own.
  bScreenModes->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(bScreenModes);

  // The marker: the mode in red letters over the live area, seen at a glance.
  lbScreenMode = new QLabel(bar);
  lbScreenMode->setObjectName("lbScreenMode");
  lbScreenMode->setStyleSheet("QLabel { background: #c0392b; color: white; font-weight: bold; padding: 2px 8px; }");
  // A widget added to a toolbar is shown and hidden through the returned action, which is why
  // ShowScreenMode toggles ScreenModeMarker and not the label.
  ScreenModeMarker = bar->addWidget(lbScreenMode);
  ScreenModeMarker->setVisible(false);
}

// Each menu or toolbar is looked up by object name and skipped when absent; ShowScreenMode at the
// end uses the marker from BuildLiveControls, so that must run first.
void TMainForm::WireLiveMenus() {
  // The service entry's language, and the live item's from its step list.
  if (auto* menu = findChild<QMenu*>("ctxServiceItemLang")) {
    const QList<QAction*> entries = menu->actions();
    // Only the first LanguageModeCount actions are connected, mode by mode in order; a menu with
    // fewer actions gets just those.
    for (int mode = 0; mode < LanguageModeCount && mode < entries.size(); ++mode)
      connect(entries[mode], &QAction::triggered, this, [this, mode] {
        Guard([this, mode] {
          // The row is read when the entry is chosen; with no current row (-1) nothing is changed.
          const int row = ServiceList->currentRow();
          if (System && row >= 0)
            System->Live->SetEntryLanguage(row, mode);
        });
      });
  }
  if (auto* menu = findChild<QMenu*>("ctxLiveviewList")) {
    QMenu* language = menu->addMenu("Sprache");
    language->setObjectName("ctxLiveviewLang");
    for (int mode = 0; mode < LanguageModeCount; ++mode)
      language->addAction(LanguageCaptions[mode], this, [mode] {
        Guard([mode] {
          if (System)
            System->Live->SetLiveLanguage(mode);
        });
      });
  }
  // KeyRouter's Transforming flag follows the transform action, so the key router knows while that
  // mode is on.
  if (bScreenTransform)
    connect(bScreenTransform, &QAction::toggled, this, [this](bool on) {
      if (KeyRouter)
        KeyRouter->Transforming = on;
    });

  // What comes next, under the live area's buttons.
  if (auto* bar = findChild<QToolBar*>("barLiveviewArea")) {
    lbLiveNext = new QLabel(bar);
    lbLiveNext->setObjectName("lbLiveNext");
    lbLiveNext->setAccessibleName("Als Nächstes");
    lbLiveNext->setMinimumWidth(320);
    lbLiveNext->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addSeparator();
    bar->addWidget(lbLiveNext);
  }
  ShowScreenMode();
  BuildOutputMenu();
  connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen*) { ScreensChanged(); });
  // Deferred with a zero timer so ScreensChanged runs from the event loop after the removal has
  // been handled; a removed screen without the output on it needs no action.
  connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* gone) {
    // The output never stays on a screen that is gone.
    if (OutputForm && OutputForm->screen() == gone)
      QTimer::singleShot(0, this, [this] { ScreensChanged(); });
  });
}

// changes is a bit mask: an item or language change rebuilds the live step list and moves the
// service list to the live entry, while a step change alone only repaints the list's viewport.
void TMainForm::LiveChanged(int changes) {
  if (!System)
    return;
  if (Services)
    Services->Tick();
  if (changes & (lcItem | lcLanguage))
    RefreshViewList(LiveviewList);
  else if (changes & lcStep)
    LiveviewList->viewport()->update();
  if (changes & (lcItem | lcLanguage)) {
    // The service list follows the live entry.
    const int entry = System->Live->LiveEntry();
    // The live entry may be -1 or beyond the service list's rows, in which case the selection
    // stays as it is.
    if (entry >= 0 && entry < ServiceList->count()) {
      ServiceList->setCurrentRow(entry);
      ServiceList->scrollToItem(ServiceList->item(entry));
    }
  }
  if (changes & lcMode)
    ShowScreenMode();
  if (changes & lcTransform)
    SaveOutputTransform();
  ShowLiveNext();
}

void TMainForm::ShowScreenMode() {
  if (!System || !bScreenModes)
    return;
  // The mode indexes ModeIcons, so it must lie within that array's five entries.
  const TScreenMode mode = System->Live->ScreenMode();
  bScreenModes->setText(QString::fromStdString(ScreenModeCaption(mode)));
  if (HasHalvynIcon(ModeIcons[mode]))
    bScreenModes->setIcon(HalvynIcon(ModeIcons[mode]));
  for (QAction* entry : bScreenModes->menu()->actions())
    if (entry->objectName().startsWith("ScreenMode"))
      entry->setChecked(entry->objectName() == QString("ScreenMode%1").arg(mode));
  // The marker shows the caption in capitals and is hidden for smNone, where its text is emptied
  // as well.
  lbScreenMode->setText(mode == smNone ? QString() : QString::fromStdString(ScreenModeCaption(mode)).toUpper());
  ScreenModeMarker->setVisible(mode != smNone);
  bScreenModes->setAccessibleDescription(mode == smNone ? QString() : bScreenModes->text());
}

void TMainForm::ShowLiveNext() {
  if (!System || !lbLiveNext)
    return;
  // With a next line "A" and next entry "B" the label reads "Weiter: A   |   Danach: B"; when both
  // are empty the label is empty.
  const QString line = QString::fromStdString(System->Live->NextStepLine());
  const QString entry = QString::fromStdString(System->Live->NextEntryName());
  QStringList parts;
  if (!line.isEmpty())
    parts << "Weiter: " + line;
  if (!entry.isEmpty())
    parts << "Danach: " + entry;
  lbLiveNext->setText(parts.join("   |   "));
  lbLiveNext->setToolTip(lbLiveNext->text());
}

// ---- The output transformation, remembered ----

void TMainForm::LoadOutputTransform() {
  if (!System)
    return;
  QSettings s = Store();
  // A missing key, a value that is not a number, or a NaN or infinite value all give the fallback
  // from a default TSettings.
  auto number = [&s](const char* key, double fallback) {
    bool ok = false;
    const double value = s.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
  };
  const TSettings defaults;
  // Stored values are clamped on loading, for example a stored ScaleX of 50 becomes 20 and an
  // OffsetY of -12 becomes -10.
  System->OutputOffset.X = std::clamp(number("Output/OffsetX", defaults.OutputOffset.X), -10.0, 10.0);
  System->OutputOffset.Y = std::clamp(number("Output/OffsetY", defaults.OutputOffset.Y), -10.0, 10.0);
  System->OutputScale.X = std::clamp(number("Output/ScaleX", defaults.OutputScale.X), 0.05, 20.0);
  System->OutputScale.Y = std::clamp(number("Output/ScaleY", defaults.OutputScale.Y), 0.05, 20.0);
  const double aspect = number("Output/Aspect", defaults.OutputAspect);
  // An aspect of zero or less is kept as 0; any other value is clamped, so 0.05 becomes 0.1 and 25
  // becomes 10.
  System->OutputAspect = aspect <= 0 ? 0 : std::clamp(aspect, 0.1, 10.0);
  System->ScaleFromEdge = s.value("Output/ScaleFromEdge", defaults.ScaleFromEdge).toBool();
}

// Called on every transform change from LiveChanged; values are written as they are, the range
// checks happen in LoadOutputTransform.
void TMainForm::SaveOutputTransform() {
  if (!System)
    return;
  QSettings s = Store();
  s.setValue("Output/OffsetX", System->OutputOffset.X);
  s.setValue("Output/OffsetY", System->OutputOffset.Y);
  s.setValue("Output/ScaleX", System->OutputScale.X);
  s.setValue("Output/ScaleY", System->OutputScale.Y);
  s.setValue("Output/Aspect", System->OutputAspect);
  s.setValue("Output/ScaleFromEdge", System->ScaleFromEdge);
}

void TMainForm::WatchDesignEditor(QWidget* editor) {
  // The watch is parented to the main window, so it lives as long as the window; the preview's
  // videos stop while the editor is shown and play again when it is hidden.
  editor->installEventFilter(new TVisibilityWatch(this, [](bool shown) {
    if (System)
      System->Live->SetPreviewVideos(!shown);
  }));
}

// ---- The output window's screen ----

void TMainForm::BuildOutputMenu() {
  // The output button is found by the object name Button3; without it or without an output window
  // no screen menu is built.
  auto* button = findChild<QToolButton*>("Button3");
  if (!button || !OutputForm)
    return;
  bShowOutput = button;
  auto* menu = new QMenu(button);
  menu->setObjectName("ctxOutputScreens");
  // The menu is rebuilt each time it opens, so screens added or removed since appear; choosing one
  // places the output full screen there and remembers it.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (QScreen* screen : QGuiApplication::screens()) {
      QAction* entry = menu->addAction(ScreenCaption(screen), this, [this, screen] { PlaceOutput(screen, true); });
      entry->setCheckable(true);
      entry->setChecked(OutputForm->isVisible() && OutputForm->screen() == screen);
    }
  });
  button->setMenu(menu);
  // MenuButtonPopup keeps the button's own click and opens the screen menu from its arrow.
  button->setPopupMode(QToolButton::MenuButtonPopup);
}

void TMainForm::PlaceOutput(QScreen* screen, bool fullScreen, bool remember) {
  if (!OutputForm || !screen)
    return;
  const QRect area = screen->geometry();
  // The screen is set before the geometry and the show call, so the window state applies on the
  // chosen screen.
  OutputForm->setScreen(screen);
  if (fullScreen) {
    SetWindowFrame(OutputForm, false);
    OutputForm->setGeometry(area);
    OutputForm->showFullScreen();
  } else {
    SetWindowFrame(OutputForm, true);
    QRect r = OutputForm->geometry();
    // A framed window keeps its size and place while it overlaps the screen; otherwise it is
    // centred on the screen with its size kept.
    if (!area.intersects(r))
      r.moveCenter(area.center());
    // showNormal comes before setGeometry so that leaving full screen does not replace the framed
    // rectangle.
    OutputForm->showNormal();
    OutputForm->setGeometry(r);
  }
  OutputForm->raise();
  if (remember)
    SaveOutputPlace();
}

void TMainForm::SaveOutputPlace() {
  if (!OutputForm)
    return;
  QSettings s = Store();
  // A maximised window counts as full, like a full-screen one; in both cases the framed geometry
  // is not overwritten, so the last framed rectangle survives.
  const bool full = OutputForm->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized);
  s.setValue("Output/Screen", OutputForm->screen() ? OutputForm->screen()->name() : QString());
  s.setValue("Output/ScreenGeometry", OutputForm->screen() ? OutputForm->screen()->geometry() : QRect());
  s.setValue("Output/FullScreen", full);
  s.setValue("Output/Visible", OutputForm->isVisible());
  if (!full)
    s.setValue("Output/Geometry", OutputForm->geometry());
}

void TMainForm::RestoreOutputPlace() {
  if (!OutputForm)
    return;
  QSettings s = Store();
  const QString name = s.value("Output/Screen").toString();
  const bool full = s.value("Output/FullScreen", false).toBool();
  const bool visible = s.value("Output/Visible", false).toBool();
  const QRect geometry = s.value("Output/Geometry").toRect();
  QScreen* screen = RememberedScreen(name, s.value("Output/ScreenGeometry").toRect());
  // The framed geometry is applied even when the output stays hidden, so a later framed placement
  // starts from it.
  if (geometry.isValid())
    OutputForm->setGeometry(geometry);
  if (!visible)
    return;
  // Full screen is restored only on a remembered screen other than the operator's; a remembered
  // full output on the operator's own screen comes back framed, a framed one stays framed, and a
  // remembered screen that is gone gives a framed output on the primary screen.
  QScreen* own = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
  // Full screen over the operator's own window hides the program: with one
  // screen, or the remembered one gone, the output comes back framed.
  if (screen && full && (screen != own || QGuiApplication::screens().size() > 1))
    PlaceOutput(screen, screen != own);
  else if (screen)
    PlaceOutput(screen, false);
  else
    PlaceOutput(QGuiApplication::primaryScreen(), false);
}

void TMainForm::ScreensChanged() {
  if (!OutputForm)
    return;
  QScreen* own = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
  QSettings s = Store();
  const bool rememberedFull = s.value("Output/FullScreen", false).toBool();
  // A screen that comes back takes the output again.
  QScreen* remembered =
      RememberedScreen(s.value("Output/Screen").toString(), s.value("Output/ScreenGeometry").toRect());
  // A remembered screen that is present again, is not the operator's and does not hold the visible
  // output takes it back in the remembered full or framed state.
  if (remembered && remembered != own && OutputForm->isVisible() && OutputForm->screen() != remembered) {
    PlaceOutput(remembered, rememberedFull);
    return;
  }
  if (!OutputForm->isVisible())
    return;
  const bool full = OutputForm->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized);
  const QList<QScreen*> screens = QGuiApplication::screens();
  // When the output's screen is gone or the output covers the operator's screen at full size, it
  // moves to the first other screen in its current state; remember is false so the remembered
  // screen still takes it back when it returns, and with no other screen it is framed on the
  // operator's.
  if (!screens.contains(OutputForm->screen()) || (full && OutputForm->screen() == own)) {
    // Another screen than the operator's, if there is one; else framed.
    for (QScreen* screen : screens)
      if (screen != own) {
        PlaceOutput(screen, full, false);
        return;
      }
    PlaceOutput(own, false, false);
  }
}

} // namespace halvyn
