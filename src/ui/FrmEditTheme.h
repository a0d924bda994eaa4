// The design editor: the one window, created once and shown without blocking
// the main window, in which the operator edits a design's name and tags, its
// background (from the media library, imported from a file, or a gradient
// drawn on the preview), its four text fields and a font style per field.
// Whatever the design leaves open shows the default design's values; only
// what is marked as the design's own is stored.
//
// The preview is render target 3: it draws the design as the form stands,
// with a sample song slide, through the same view transform as the live view.
//
// Every handler catches what it raises and shows it in a message box, so
// nothing crosses the event loop.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "persistence/UReference.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace halvyn {

class TGLAreaWindow;
class TGradient;
class TLibraryList;
class TSelectMediaForm;
class TSong;
class TTextureMedia;
class TTheme;

// The preview panel's size in a background group box of that size for the
// output aspect a: width box - 140, height the smaller of trunc(width / a)
// and box height - 60, then width trunc(height * a).
QSize PreviewPanelSize(QSize box, double aspect);

class TThemeForm : public QWidget {
  Q_OBJECT
public:
  // Render target number of the preview.
  static constexpr int Target = 3;

  explicit TThemeForm(QWidget* parent = nullptr);
  ~TThemeForm() override;

  // Fills the window from the design and shows it.
  void OpenTheme(TTheme* design);
  // Empties the window for a new design and shows it.
  void OpenNewTheme();

  // The media picker that "aus Datenbank..." shows (may stay nullptr).
  TSelectMediaForm* MediaPicker = nullptr;
  // Called after OK stored the design: the main window refreshes its design list.
  std::function<void()> OnThemeSaved;
  // Called after a new medium was stored: the main window refreshes its media list.
  std::function<void()> OnMediaSaved;
  // Chooses the file to import; empty for a cancelled dialog. Tests replace it.
  std::function<QString()> ChooseMediaFile;

  // Editor state.
  int64_t EditedThemeGUID = -1;                // the design being edited; -1 for a new one
  TRef<TTheme> UnsavedTheme;                   // the design of an OK that could not store it; OK again stores it
  int64_t BackgroundGUID = -1;                 // chosen background medium; -1: the default design's
  std::array<int64_t, 4> FontGUIDs{-1, -1, -1, -1}; // chosen font style per field; -1: none
  TRef<TGradient> PendingGradient;             // a gradient being drawn, not stored yet
  TRef<TTextureMedia> PendingImport;           // a medium read from a file, not stored yet
  bool Dragging = false;                       // a gradient line is being drawn
  // What the preview shows as background right now (the chosen, pending or
  // default design's medium), nullptr for none.
  TRef<TTextureMedia> PreviewMedium;

  // Handlers.
  void bApplyClick();
  void bCancelClick();
  void bBgFromDBClick();
  void bImportBgClick();
  void bFileImportApplyClick();
  void bCreateGradientClick();
  void bGradientCancelClick();
  void bGradientApplyClick();
  void bBackgroundClearClick();
  bool imPreviewDragOver() const;
  void imPreviewDragDrop();
  // Positions in pixels of the preview.
  void imPreviewMouseDown(double x, double y);
  void imPreviewMouseMove(double x, double y);
  void imPreviewMouseUp(double x, double y);
  void GroupBox5Resize();
  void FontSetClick(int field);
  void FontClearClick(int field);
  void edFontSearchChange();
  void edFontSearchEditingDone();

  // The form's settings written into a design: name and tags aside, the
  // background, the own fields, title display, translation layout and fonts.
  void FillDesign(TTheme& design);

  // Controls by their names, for the handlers and for tests.
  QTabWidget* PageControl = nullptr;
  QPushButton *bApply = nullptr, *bCancel = nullptr;
  QLineEdit *edName = nullptr, *edLastChange = nullptr, *edBackground = nullptr;
  QComboBox* cbTags = nullptr;
  QGroupBox *GroupBox5 = nullptr, *gbGradient = nullptr, *gbFileImport = nullptr;
  QWidget* pnPreview = nullptr;
  TGLAreaWindow* imPreview = nullptr;
  QPushButton *bBgFromDB = nullptr, *bImportBg = nullptr, *bCreateGradient = nullptr, *bBackgroundClear = nullptr;
  QRadioButton *rbRadial = nullptr, *rbLinear = nullptr;
  QPushButton *bColorA = nullptr, *bColorB = nullptr, *bGradientApply = nullptr, *bFileImportApply = nullptr;
  QPushButton* bGradientCancel = nullptr;
  // Per field 0 title, 1 text, 2 translation, 3 information.
  std::array<QGroupBox*, 4> gbField{};
  std::array<QCheckBox*, 4> cbField{};
  std::array<QComboBox*, 4> cbOrientationV{}, cbOrientationH{};
  std::array<std::array<QSpinBox*, 4>, 4> edEdge{}; // [field][left, top, right, bottom]
  std::array<QDoubleSpinBox*, 4> cbLineheight{};    // none for the title
  QComboBox* cbTitleDisplay = nullptr;
  QCheckBox* cbTransInterlace = nullptr;
  TLibraryList* Fontlist = nullptr;
  QLineEdit* edFontSearch = nullptr;
  std::array<QLineEdit*, 4> edFont{};
  std::array<QPushButton*, 4> bFontSet{}, bFontClear{};

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* CreateGeneralPage();
  QWidget* CreatePositioningPage();
  QWidget* CreateFontsPage();
  void LoadFieldsIntoForm(TTheme* design);
  void LoadFontsIntoForm(TTheme* design);
  // Asks about pending media; false when the operator keeps one.
  bool SettlePendingMedia();
  void SetBackgroundEditable(bool editable);
  void ShowWindow();
  void RegisterPreview();
  void PreviewResize();
  void DrawPreview();
  void RefreshFontList(const std::string& search);
  void Guarded(const std::function<void()>& handler);

  TRef<TTheme> FPreviewDesign; // the form's settings, drawn by the preview
  TReference FSampleControl;   // a slide of the sample song
  double FLineX0 = 0, FLineY0 = 0, FLineX1 = 0, FLineY1 = 0; // the gradient line, fractions of the preview
  bool FNewImportName = false;
};

} // namespace halvyn
