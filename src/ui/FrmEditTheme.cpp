/*
 * Builds and runs the design editor window, with three pages: the name, tags and background with a
 * live OpenGL preview; the four text fields' placement; and the four fonts. OpenTheme and
 * OpenNewTheme fill the controls, loading the default design first so that fields the design lacks
 * show default values, and then show the window. Its first show registers the preview as a
 * renderer target. From then on DrawPreview rebuilds a scratch TTheme from the controls every tick
 * and draws a sample song with it. A new gradient or imported file waits in PendingGradient or
 * PendingImport until its own apply button stores it, or until OK or Cancel settles it. OK writes
 * the controls into the stored design through FillDesign and the database; if the store fails, the
 * design is kept in UnsavedTheme. All button and preview handlers run through Guarded, which turns
 * a std::exception into a message box.
 */
#include "ui/FrmEditTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <filesystem>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "render/UGL.h"
#include "render/URenderer.h"
#include "ui/FrmSelectMedia.h"
#include "ui/GLArea.h"
#include "ui/Icons.h"
#include "ui/LibraryList.h"
#include "ui/WindowSettings.h"

namespace halvyn {
namespace {

const char* const Confirmation = "Bestätigung";
const char* const DefaultBackgroundText = "(Verwende Hintergrund des Standarddesigns)";
// Indexed by field number, in the same order as cbField, gbField, edEdge and the TTheme field
// accessors.
const char* const FieldCaptions[4] = {"Liedtitel", "Liedtext", "parallele Übersetzung", "Liedinformation"};
// Keys build object names; Name("cb", "Text", "Lineheight") gives "cbTextLineheight".
const char* const FieldKeys[4] = {"Title", "Text", "Trans", "Info"};
// Edge order matches edEdge[i][e] and the Left, Top, Right, Bottom order in which TField edges are
// read and written below.
const char* const EdgeKeys[4] = {"Left", "Top", "Right", "Bottom"};

// Qt treats std::string as UTF-8 in both directions, so the German captions and stored names
// round-trip unchanged.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }
// Plain concatenation with no separator: Name("ed", "Title", "Left") gives "edTitleLeft".
QByteArray Name(const char* prefix, const char* key, const char* suffix = "") {
  return QByteArray(prefix) + key + suffix;
}

// Returns the same pointer, so a widget can be created, named and stored in one expression.
template <class W> W* Named(W* widget, const QString& name, const QString& accessible) {
  widget->setObjectName(name);
  widget->setAccessibleName(accessible);
  return widget;
}

// A 24×24 flat icon button whose tooltip and accessible name are both the hint.
QPushButton* FlatButton(const QString& name, const QString& hint, int icon) {
  auto* button = Named(new QPushButton, name, hint);
  button->setFlat(true);
  button->setToolTip(hint);
  button->setIcon(HalvynIcon(icon));
  button->setFixedSize(24, 24);
  return button;
}

// The colour a colour button shows, as the renderer's colour value ($00BBGGRR).
TColor ButtonColor(const QPushButton* button) {
  const QColor c = button->property("color").value<QColor>();
  // Red goes to the low byte: QColor(255, 128, 0) packs to 0x000080FF.
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

void SetButtonColor(QPushButton* button, const QColor& color) {
  // The colour lives in a dynamic property, so both ButtonColor and the colour dialog can read it
  // back without parsing the style sheet.
  button->setProperty("color", color);
  // The caption is white on dark colours and black on light ones, judged by gray value: black
  // (gray 0) gets white text, while yellow (gray about 226) gets black.
  button->setStyleSheet(QString("QPushButton { border: 1px solid gray; background: %1; color: %2; }")
                            .arg(color.name(), qGray(color.rgb()) < 128 ? "white" : "black"));
}

// Days since 30 December 1899 as short date and long time.
QString DateTimeText(double days) {
  // Rejects NaN, infinities and anything beyond ten million days, so the millisecond count below
  // stays within qint64 (1e7 × 86,400,000 ≈ 8.6e14).
  if (!std::isfinite(days) || std::fabs(days) > 1e7)
    return {};
  // The fraction is the time of day: 1.5 gives 31 December 1899, 12:00:00.
  const QDateTime when =
      QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
  // The date follows the current locale's short format; the time is always 24-hour.
  return QLocale().toString(when.date(), QLocale::ShortFormat) + " " + when.time().toString("hh:mm:ss");
}

// A GUID of -1 or a missing System gives nullptr. A GUID of another kind, which the loader reports
// as EInvalidCast, also gives nullptr; any other exception passes to the caller's Guarded.
template <class T> T* LoadOrNothing(T* (*loader)(TDatabase&, int64_t), int64_t guid) {
  if (guid == -1 || !System)
    return nullptr;
  try {
    return loader(*System->Database, guid);
  } catch (const EInvalidCast&) {
    return nullptr;
  }
}

// The cached instance only: the preview looks up every frame and must not
// read the file or log a failed load each time.
template <class T> T* CachedOrNothing(int64_t guid) {
  if (guid == -1 || !System)
    return nullptr;
  // dynamic_cast turns both "not cached" and "cached as another class" into nullptr.
  return dynamic_cast<T*>(System->Database->Cached(guid));
}

// The extension of a file name from its last ".", with the dot; empty without one.
std::string Extension(const std::string& fileName) {
  // Uses the last dot only: "a.b.png" gives ".png", "name." gives "." and "name" gives "".
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

std::string LowerASCII(std::string text) {
  // Only A–Z are changed, so the bytes of UTF-8 multibyte characters pass through untouched.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A new medium for a file extension, or nullptr for one we do not import.
TTextureMedia* MediumFor(const std::string& extension) {
  // The match ignores case, so ".PNG" and ".png" both give a TPicture; the caller takes ownership
  // of the new object.
  const std::string ext = LowerASCII(extension);
  if (ext == ".bmp" || ext == ".png" || ext == ".jpg" || ext == ".jpeg")
    return new TPicture;
  if (ext == ".avi" || ext == ".wmv" || ext == ".flv" || ext == ".mpg")
    return new TVideo;
  if (ext == ".grd")
    return new TGradient;
  return nullptr;
}

} // namespace

// Leaves 140 px of the box for the command column and 60 px for the caption and name line, then
// fits the largest rectangle of the given aspect. For a 400×250 box at 1.25, the width is 260 and
// the height is min(208, 190) = 190, so the panel is 237×190.
QSize PreviewPanelSize(QSize box, double aspect) {
  // The negated test also catches NaN, not only zero and negative values.
  if (!(aspect > 0))
    aspect = 1.25;
  int width = box.width() - 140;
  // A box narrower than 140 px gives a negative width, which the max clamps to a height of 0, and
  // so to a panel of 0×0.
  const int height = std::max(0, std::min(static_cast<int>(width / aspect), box.height() - 60));
  width = static_cast<int>(height * aspect);
  return {std::max(width, 0), height};
}

TThemeForm::TThemeForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("ThemeForm");
  setWindowTitle("Design bearbeiten");
  setAccessibleName("Design bearbeiten");
  // Replaces all flags, so the window gets no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The classic size and bounds; the lines further down widen them where the desktop font needs
  // more room.
  resize(365, 434);
  setMinimumSize(350, 430);
  setMaximumSize(430, 530);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  PageControl = Named(new QTabWidget, "PageControl", "PageControl");
  PageControl->addTab(CreateGeneralPage(), "Allgemein");
  PageControl->addTab(CreatePositioningPage(), "Textfelder");
  PageControl->addTab(CreateFontsPage(), "Schriften");
  layout->addWidget(PageControl, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  bApply = Named(new QPushButton("OK"), "bApply", "OK");
  bCancel = Named(new QPushButton("Abbrechen"), "bCancel", "Abbrechen");
  buttons->addWidget(bApply);
  buttons->addWidget(bCancel);
  layout->addLayout(buttons);
  // Both clicks go through Guarded, so an exception raised in a handler ends in a message box
  // rather than in the event loop.
  connect(bApply, &QPushButton::clicked, this, [this] { Guarded([this] { bApplyClick(); }); });
  connect(bCancel, &QPushButton::clicked, this, [this] { Guarded([this] { bCancelClick(); }); });

  // A replaceable function member; it returns an empty string on cancel, which bImportBgClick
  // treats as "nothing chosen".
  ChooseMediaFile = [this] {
    QFileDialog dialog(this, "Mediendatei öffnen");
    dialog.setObjectName("MediaDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setNameFilters({"Bilder, Videos, Gradienten (*.bmp *.png *.jpg *.jpeg *.avi *.wmv *.flv *.mpg *.grd)",
                           "Bilder (*.bmp *.png *.jpg *.jpeg)", "Videos (*.avi *.wmv *.flv *.mpg)",
                           "Gradienten (*.grd)", "Alle Dateien (*.*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return QString();
    return dialog.selectedFiles().first();
  };
  // The first size shows every caption whole with the desktop's font: what
  // the pages ask for, never below the classic size.
  const QSize first = layout->totalSizeHint().expandedTo(size());
  // expandedTo takes the larger value per dimension; the maximum is raised first so the resize
  // below is not clamped back to the classic bound.
  setMaximumSize(maximumSize().expandedTo(first));
  setMinimumSize(minimumSize().expandedTo(layout->totalMinimumSize()));
  resize(first);
  RememberWindowGeometry(this);
  // An application-wide filter, so eventFilter also sees the Resize events of the child GroupBox5
  // as well as this window's activation.
  qApp->installEventFilter(this);
}

TThemeForm::~TThemeForm() {
  // The application object may already be gone when the window is destroyed during shutdown.
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
  // The renderer must not draw into this window once it is gone.
  if (System && System->Renderer && static_cast<int>(System->Renderer->Targets.size()) > Target &&
      System->Renderer->Targets[Target] && System->Renderer->Targets[Target]->Window() == imPreview) {
    if (System->Renderer->CurrentIndex == Target)
      System->Renderer->CurrentIndex = -1;
    System->Renderer->Targets[Target].reset();
  }
  Fontlist->FillList({});
}

QWidget* TThemeForm::CreateGeneralPage() {
  auto* page = Named(new QWidget, "tabGeneral", "Allgemein");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);

  edName = Named(new QLineEdit, "edName", "Design-Name");
  cbTags = Named(new QComboBox, "cbTags", "Tags");
  cbTags->setEditable(true);
  edLastChange = Named(new QLineEdit, "edLastChange", "Zuletzt geändert:");
  edLastChange->setReadOnly(true);
  edLastChange->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(new QLabel("Design-Name"), 0, 0);
  grid->addWidget(edName, 0, 1);
  grid->addWidget(new QLabel("Tags"), 1, 0);
  grid->addWidget(cbTags, 1, 1);
  grid->addWidget(new QLabel("Zuletzt geändert:"), 2, 0);
  grid->addWidget(edLastChange, 2, 1);

  // The background box is laid out by hand: its resize sizes the preview.
  GroupBox5 = Named(new QGroupBox("Hintergrund"), "GroupBox5", "Hintergrund");
  GroupBox5->setMinimumHeight(200);
  grid->addWidget(GroupBox5, 3, 0, 1, 2);
  // Extra height goes to the background box, which sizes the preview through GroupBox5Resize.
  grid->setRowStretch(3, 1);

  pnPreview = Named(new QFrame(GroupBox5), "pnPreview", "pnPreview");
  static_cast<QFrame*>(pnPreview)->setFrameStyle(QFrame::Box | QFrame::Plain);
  // The preview is a native GL window, embedded into the frame through a window container.
  imPreview = new TGLAreaWindow;
  imPreview->setObjectName("imPreview");
  imPreview->setCursor(Qt::PointingHandCursor);
  QWidget* container = QWidget::createWindowContainer(imPreview, pnPreview);
  container->setObjectName("imPreviewArea");
  container->setAccessibleName("imPreview");
  auto* frameLayout = new QVBoxLayout(pnPreview);
  frameLayout->setContentsMargins(1, 1, 1, 1);
  frameLayout->addWidget(container);
  // A resize rebinds the renderer target to the new pixel size.
  imPreview->OnResize = [this] { PreviewResize(); };
  // The drag test runs outside Guarded; it only reads the selection.
  imPreview->OnAccept = [this](QObject*) { return imPreviewDragOver(); };
  imPreview->OnDrop = [this] { Guarded([this] { imPreviewDragDrop(); }); };
  // Mouse positions arrive in the preview's own pixels; the handlers normalise them to 0..1.
  imPreview->OnMouseDown = [this](QPointF p) { Guarded([this, p] { imPreviewMouseDown(p.x(), p.y()); }); };
  imPreview->OnMouseMove = [this](QPointF p) { Guarded([this, p] { imPreviewMouseMove(p.x(), p.y()); }); };
  imPreview->OnMouseUp = [this](QPointF p) { Guarded([this, p] { imPreviewMouseUp(p.x(), p.y()); }); };

  // The right column: three commands, with either group box over them.
  auto* column = Named(new QWidget(GroupBox5), "pnBackgroundCommands", "pnBackgroundCommands");
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  bBgFromDB = Named(new QPushButton("aus Datenbank..."), "bBgFromDB", "aus Datenbank...");
  bImportBg = Named(new QPushButton("Datei importieren..."), "bImportBg", "Datei importieren...");
  bCreateGradient = Named(new QPushButton("Verlauf erstellen"), "bCreateGradient", "Verlauf erstellen");
  for (QPushButton* b : {bBgFromDB, bImportBg, bCreateGradient})
    columnLayout->addWidget(b);
  columnLayout->addStretch(1);
  connect(bBgFromDB, &QPushButton::clicked, this, [this] { Guarded([this] { bBgFromDBClick(); }); });
  connect(bImportBg, &QPushButton::clicked, this, [this] { Guarded([this] { bImportBgClick(); }); });
  connect(bCreateGradient, &QPushButton::clicked, this, [this] { Guarded([this] { bCreateGradientClick(); }); });

  gbGradient = Named(new QGroupBox("Verlauf erstellen", GroupBox5), "gbGradient", "Verlauf erstellen");
  auto* g = new QGridLayout(gbGradient);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(2);
  rbRadial = Named(new QRadioButton("Radial"), "rbRadial", "Radial");
  rbLinear = Named(new QRadioButton("Linear"), "rbLinear", "Linear");
  rbRadial->setChecked(true);
  bColorA = Named(new QPushButton("Farbe A"), "bColorA", "Farbe A");
  bColorB = Named(new QPushButton("Farbe B"), "bColorB", "Farbe B");
  // Both colours start black; cancelling the dialog gives an invalid colour, which leaves the
  // button unchanged.
  for (QPushButton* b : {bColorA, bColorB}) {
    SetButtonColor(b, Qt::black);
    connect(b, &QPushButton::clicked, this, [this, b] {
      const QColor chosen = QColorDialog::getColor(b->property("color").value<QColor>(), this);
      if (chosen.isValid())
        SetButtonColor(b, chosen);
    });
  }
  bGradientApply = Named(new QPushButton("Übernehmen"), "bGradientApply", "Übernehmen");
  connect(bGradientApply, &QPushButton::clicked, this, [this] { Guarded([this] { bGradientApplyClick(); }); });
  g->addWidget(rbRadial, 0, 0, 1, 2);
  g->addWidget(rbLinear, 1, 0, 1, 2);
  g->addWidget(bColorA, 2, 0);
  g->addWidget(bColorB, 2, 1);
  g->addWidget(new QLabel("Ziehe eine Linie auf\nder linken Fläche."), 3, 0, 1, 2);
  g->addWidget(bGradientApply, 4, 0, 1, 2);
  // The way back to the other background commands, dropping the gradient.
  bGradientCancel = Named(new QPushButton("Abbrechen"), "bGradientCancel", "Abbrechen");
  connect(bGradientCancel, &QPushButton::clicked, this, [this] { Guarded([this] { bGradientCancelClick(); }); });
  g->addWidget(bGradientCancel, 5, 0, 1, 2);
  g->setRowStretch(6, 1);
  // Both boxes lie over the three commands and hide them while shown.
  gbGradient->setAutoFillBackground(true);
  gbGradient->hide();

  gbFileImport = Named(new QGroupBox("Datei importieren", GroupBox5), "gbFileImport", "Datei importieren");
  auto* f = new QVBoxLayout(gbFileImport);
  f->setContentsMargins(4, 4, 4, 4);
  f->setSpacing(2);
  bFileImportApply = Named(new QPushButton("Übernehmen"), "bFileImportApply", "Übernehmen");
  connect(bFileImportApply, &QPushButton::clicked, this, [this] { Guarded([this] { bFileImportApplyClick(); }); });
  f->addWidget(bFileImportApply);
  for (const char* caption : {"Skalieren", "Strecken", "Abschneiden"}) {
    auto* b = Named(new QPushButton(caption), caption, caption);
    b->setEnabled(false);
    f->addWidget(b);
  }
  f->addStretch(1);
  gbFileImport->setAutoFillBackground(true);
  gbFileImport->hide();

  // Read-only except while a new gradient or import waits for its name (SetBackgroundEditable).
  edBackground = Named(new QLineEdit(GroupBox5), "edBackground", "edBackground");
  edBackground->setReadOnly(true);
  // Parented to the box without a layout; GroupBox5Resize places it.
  bBackgroundClear = FlatButton("bBackgroundClear", "Standard verwenden", 12);
  bBackgroundClear->setParent(GroupBox5);
  connect(bBackgroundClear, &QPushButton::clicked, this, [this] { Guarded([this] { bBackgroundClearClick(); }); });
  return page;
}

QWidget* TThemeForm::CreatePositioningPage() {
  auto* page = Named(new QWidget, "tabPositioning", "Textfelder");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(4);
  for (int i = 0; i < 4; ++i) {
    const char* key = FieldKeys[i];
    // Each field's box starts disabled and follows its checkbox through toggled, so setting the
    // checkbox is enough to enable or disable the field's controls.
    auto* box = Named(new QGroupBox(FieldCaptions[i]), Name("gbField", key), FieldCaptions[i]);
    auto* check = Named(new QCheckBox, Name("cbField", key), FieldCaptions[i]);
    gbField[i] = box;
    cbField[i] = check;
    box->setEnabled(false);
    connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);

    auto* g = new QGridLayout(box);
    g->setContentsMargins(4, 6, 4, 4);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    int row = 0;
    // The title gets a display choice instead of a line-spacing box. FillDesign and DrawPreview
    // use a line spacing of 1.0 wherever cbLineheight is null.
    if (i == FieldTitle) {
      cbTitleDisplay = Named(new QComboBox, "cbTitleDisplay", "Anzeige");
      cbTitleDisplay->setToolTip("Anzeige");
      // The item index is the value stored through SetTitleDisplay, so the order of these items
      // must not change.
      cbTitleDisplay->addItems({"niemals", "nur Titelfolie", "immer"});
      cbTitleDisplay->setCurrentIndex(1);
      g->addWidget(new QLabel("Anzeige:"), row, 0);
      g->addWidget(cbTitleDisplay, row++, 1, 1, 2);
    } else {
      auto* spacing = Named(new QDoubleSpinBox, Name("cb", key, "Lineheight"), "Zeilenabstand:");
      // Spacing runs from 0 to 5 in steps of 0.2, with one decimal shown.
      spacing->setRange(0.0, 5.0);
      spacing->setSingleStep(0.2);
      spacing->setDecimals(1);
      spacing->setValue(0);
      cbLineheight[i] = spacing;
      g->addWidget(new QLabel("Zeilenabstand:"), row, 0);
      g->addWidget(spacing, row++, 1, 1, 2);
    }
    if (i == FieldTranslation) {
      cbTransInterlace = Named(new QCheckBox("Zwischen den Textzeilen"), "cbTransInterlace", "Zwischen den Textzeilen");
      cbTransInterlace->setChecked(true);
      g->addWidget(cbTransInterlace, row++, 0, 1, 3);
    }
    auto* v = Named(new QComboBox, Name("cb", key, "OrientationV"), "vertikale Ausrichtung");
    v->setToolTip("vertikale Ausrichtung");
    // As with the title display, the indexes are stored directly as VAlign and HAlign, so the
    // order of the items carries meaning.
    v->addItems({"oben", "mittig", "unten"});
    v->setCurrentIndex(1);
    auto* h = Named(new QComboBox, Name("cb", key, "OrientationH"), "horizontale Ausrichtung");
    h->setToolTip("horizontale Ausrichtung");
    h->addItems({"links", "zentriert", "rechts"});
    h->setCurrentIndex(1);
    cbOrientationV[i] = v;
    cbOrientationH[i] = h;
    g->addWidget(new QLabel("Ausrichtung:"), row++, 0, 1, 3);
    g->addWidget(v, row, 0, 1, 2);
    g->addWidget(h, row++, 2);

    // The four edges around a "%" label: left, top, right, bottom.
    const int start = i == FieldTitle || i == FieldText ? 5 : i == FieldInfo ? 1 : 0;
    for (int e = 0; e < 4; ++e) {
      auto* spin = Named(new QSpinBox, Name("ed", key, EdgeKeys[e]), Name("ed", key, EdgeKeys[e]));
      // Edges are whole percentages of 0..99. LoadFieldsIntoForm rounds fractions (0.125 becomes
      // 13), and the spin box clamps anything outside the range.
      spin->setRange(0, 99);
      spin->setValue(i == FieldTranslation ? (e == 0 ? 10 : 0) : start);
      edEdge[i][e] = spin;
    }
    auto* percent = new QLabel("%");
    percent->setAlignment(Qt::AlignCenter);
    // The edges form a cross around the "%" label: top above it, left and right beside it, bottom
    // below it.
    g->addWidget(edEdge[i][1], row, 1);
    g->addWidget(edEdge[i][0], row + 1, 0);
    g->addWidget(percent, row + 1, 1);
    g->addWidget(edEdge[i][2], row + 1, 2);
    g->addWidget(edEdge[i][3], row + 2, 1);

    // Four boxes in a 2×2 grid. Each checkbox shares its box's cell at the top-right corner but is
    // not the box's child, so it stays clickable while the box is disabled.
    grid->addWidget(box, i / 2, i % 2);
    grid->addWidget(check, i / 2, i % 2, Qt::AlignTop | Qt::AlignRight);
  }
  // When the translation sits between the text lines, its top and bottom edges do not apply and
  // are greyed out.
  auto interlace = [this](bool on) {
    edEdge[FieldTranslation][1]->setEnabled(!on);
    edEdge[FieldTranslation][3]->setEnabled(!on);
  };
  connect(cbTransInterlace, &QCheckBox::toggled, this, interlace);
  // Called once by hand, because toggled fires only on a change and the box starts checked.
  interlace(cbTransInterlace->isChecked());
  return page;
}

QWidget* TThemeForm::CreateFontsPage() {
  auto* page = Named(new QWidget, "tabFonts", "Schriften");
  auto* columns = new QHBoxLayout(page);
  columns->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout;
  edFontSearch = Named(new QLineEdit, "edFontSearch", "edFontSearch");
  Fontlist = Named(new TLibraryList, "Fontlist", "Fontlist");
  // The list offers only fonts, with a single selection; FontSetClick reads the selected row.
  Fontlist->SetFilter(Filters::Fonts);
  Fontlist->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(edFontSearch);
  left->addWidget(Fontlist, 1);
  columns->addLayout(left, 1);
  // textChanged searches only when searching while typing is switched on; finishing the edit
  // always searches.
  connect(edFontSearch, &QLineEdit::textChanged, this, [this] { Guarded([this] { edFontSearchChange(); }); });
  connect(edFontSearch, &QLineEdit::editingFinished, this,
          [this] { Guarded([this] { edFontSearchEditingDone(); }); });

  auto* right = new QVBoxLayout;
  for (int i = 0; i < 4; ++i) {
    const char* key = FieldKeys[i];
    right->addWidget(new QLabel(FieldCaptions[i]));
    auto* row = new QHBoxLayout;
    edFont[i] = Named(new QLineEdit, Name("ed", key, "Font"), FieldCaptions[i]);
    edFont[i]->setReadOnly(true);
    bFontSet[i] = FlatButton(Name("b", key, "FontSet"), "Schrift verwenden", 11);
    bFontClear[i] = FlatButton(Name("b", key, "FontClear"), "Schrift entfernen", 12);
    row->addWidget(edFont[i], 1);
    row->addWidget(bFontSet[i]);
    row->addWidget(bFontClear[i]);
    right->addLayout(row);
    // The field index is captured by value, so each button acts on its own field.
    connect(bFontSet[i], &QPushButton::clicked, this, [this, i] { Guarded([this, i] { FontSetClick(i); }); });
    connect(bFontClear[i], &QPushButton::clicked, this, [this, i] { Guarded([this, i] { FontClearClick(i); }); });
  }
  right->addWidget(new QLabel("Bei leeren Feldern werden die\nStandardschriften verwendet."));
  right->addStretch(1);
  columns->addLayout(right, 1);
  return page;
}

// Only std::exception is caught; anything else still propagates.
void TThemeForm::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

// ---- Opening ----

void TThemeForm::LoadFieldsIntoForm(TTheme* design) {
  // A null design leaves the controls as they are. A field the design lacks also keeps its current
  // values; this is why OpenTheme loads the default design first.
  if (!design)
    return;
  for (int i = 0; i < 4; ++i) {
    const TField* field = design->GetField(i);
    if (!field)
      continue;
    // The stored alignments are used directly as combo box indexes.
    cbOrientationV[i]->setCurrentIndex(field->VAlign);
    cbOrientationH[i]->setCurrentIndex(field->HAlign);
    if (cbLineheight[i])
      cbLineheight[i]->setValue(field->LineSpacing);
    const double edges[4] = {field->Left, field->Top, field->Right, field->Bottom};
    for (int e = 0; e < 4; ++e)
      edEdge[i][e]->setValue(static_cast<int>(std::lround(100 * edges[e])));
  }
  cbTitleDisplay->setCurrentIndex(design->GetTitleDisplay());
  // Layout 0 means the translation sits between the text lines, the same coding FillDesign writes.
  cbTransInterlace->setChecked(design->GetTranslationLayout() == 0);
  // The checkboxes are set last; their toggled signal enables or disables each field's box.
  for (int i = 0; i < 4; ++i)
    cbField[i]->setChecked(design->GetField(i) != nullptr);
}

void TThemeForm::LoadFontsIntoForm(TTheme* design) {
  for (int i = 0; i < 4; ++i) {
    edFont[i]->clear();
    FontGUIDs[i] = -1;
    // A null design, or a field without a font, leaves the name empty and the GUID at -1, which
    // means "standard font".
    if (TFont* font = design ? design->GetFont(i) : nullptr) {
      edFont[i]->setText(Q(font->Name));
      FontGUIDs[i] = font->GUID;
    }
  }
}

void TThemeForm::OpenNewTheme() {
  edName->clear();
  cbTags->setCurrentIndex(-1);
  cbTags->setEditText(QString());
  edLastChange->clear();
  PendingGradient.Set(nullptr);
  PendingImport.Set(nullptr);
  // Resets BackgroundGUID to -1 and previews the default design's background.
  bBackgroundClearClick();
  // The controls take the default design's values, but all four fields start unticked, so a new
  // design stores no text field until the operator ticks one.
  LoadFieldsIntoForm(DefaultDesign());
  for (QCheckBox* check : cbField)
    check->setChecked(false);
  LoadFontsIntoForm(nullptr);
  PageControl->setCurrentIndex(0);
  gbGradient->hide();
  gbFileImport->hide();
  SetBackgroundEditable(false);
  Dragging = false;
  setWindowTitle("Neues Design");
  EditedThemeGUID = -1;
  // Drops a design kept from an earlier failed store, so bApplyClick will not reuse it for this
  // one.
  UnsavedTheme.Set(nullptr);
  ShowWindow();
}

void TThemeForm::OpenTheme(TTheme* design) {
  // A null design opens the editor for a new one.
  if (!design) {
    OpenNewTheme();
    return;
  }
  edName->setText(Q(design->Name));
  cbTags->setCurrentIndex(-1);
  cbTags->setEditText(Q(design->Tags));
  edLastChange->setText(DateTimeText(design->Updated));
  PendingGradient.Set(nullptr);
  PendingImport.Set(nullptr);
  if (TTextureMedia* medium = design->GetBackground()) {
    PreviewMedium.Set(medium);
    edBackground->setText(Q(medium->Name));
    BackgroundGUID = medium->GUID;
  } else {
    bBackgroundClearClick();
  }
  // Defaults first, then the design; fields the design lacks keep the default values and stay
  // unticked.
  LoadFieldsIntoForm(DefaultDesign());
  LoadFieldsIntoForm(design);
  LoadFontsIntoForm(design);
  PageControl->setCurrentIndex(0);
  gbGradient->hide();
  gbFileImport->hide();
  SetBackgroundEditable(false);
  Dragging = false;
  setWindowTitle(Q("Design \"" + design->Name + "\""));
  EditedThemeGUID = design->GUID;
  UnsavedTheme.Set(nullptr);
  ShowWindow();
}

void TThemeForm::ShowWindow() {
  // Fills the font list with the search text left in the edit, so it matches what the operator
  // sees there.
  RefreshFontList(S(edFontSearch->text()));
  if (isMinimized())
    setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TThemeForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows that come from the window system, such as restoring from the task bar, skip the setup
  // below; only shows the application itself starts run it.
  if (event->spontaneous())
    return;
  Guarded([this] {
    // The preview is registered before the layout pass, so the resize that GroupBox5Resize causes
    // finds a bound target.
    RefreshFontList("");
    RegisterPreview();
    GroupBox5Resize();
  });
}

void TThemeForm::SetBackgroundEditable(bool editable) { edBackground->setReadOnly(!editable); }

// ---- Layout of the background box ----

void TThemeForm::GroupBox5Resize() {
  // The output's aspect if one is set, else the view's aspect, else 1.25 when there is no System.
  const double aspect = System && System->OutputAspect != 0 ? System->OutputAspect
                        : System                            ? System->ViewAspect
                                                            : 1.25;
  const QSize box = GroupBox5->size();
  const QSize panel = PreviewPanelSize(box, aspect);
  // For a 400×250 box: the panel is 237×190 at (8, 20); the column sits at x = 272 and is 194
  // high; the name edit lies at y = 218 and is 356 wide; the clear button is at (368, 218).
  pnPreview->setGeometry(8, 20, panel.width(), panel.height());
  const int columnX = box.width() - 128;
  // The command column and the two overlay boxes share one geometry, so whichever is raised covers
  // the others.
  for (QWidget* w : {static_cast<QWidget*>(GroupBox5->findChild<QWidget*>("pnBackgroundCommands")),
                     static_cast<QWidget*>(gbGradient), static_cast<QWidget*>(gbFileImport)})
    if (w)
      w->setGeometry(columnX, 16, 122, std::max(box.height() - 56, 40));
  edBackground->setGeometry(8, box.height() - 32, box.width() - 44, 24);
  bBackgroundClear->move(box.width() - 32, box.height() - 32);
}

// ---- Background ----

void TThemeForm::bBackgroundClearClick() {
  // -1 makes FillDesign store no background; the preview falls back to the default design's
  // background.
  BackgroundGUID = -1;
  edBackground->setText(DefaultBackgroundText);
  TTheme* fallback = DefaultDesign();
  PreviewMedium.Set(fallback ? fallback->GetBackground() : nullptr);
}

void TThemeForm::bBgFromDBClick() {
  // The picker opens without blocking; a medium is chosen by dragging it from the picker onto the
  // preview, where the shared Selection() is read.
  if (!MediaPicker)
    return;
  MediaPicker->show();
  MediaPicker->raise();
}

bool TThemeForm::imPreviewDragOver() const {
  // Any selected TMedia makes the drag acceptable, but the drop takes only the first
  // TTextureMedia.
  for (int i = 0; i < Selection().Count(); ++i)
    if (dynamic_cast<TMedia*>(Selection().ItemAt(i)))
      return true;
  return false;
}

void TThemeForm::imPreviewDragDrop() {
  for (int i = 0; i < Selection().Count(); ++i) {
    if (auto* medium = dynamic_cast<TTextureMedia*>(Selection().ItemAt(i))) {
      BackgroundGUID = medium->GUID;
      edBackground->setText(Q(medium->Name));
      PreviewMedium.Set(medium);
      break;
    }
  }
  // The selection is cleared after every drop, whether or not a medium was taken from it.
  Selection().Clear(false);
}

void TThemeForm::bImportBgClick() {
  const QString file = ChooseMediaFile ? ChooseMediaFile() : QString();
  if (file.isEmpty())
    return;
  const std::string path = S(file);
  // The extension comes from the file name alone, so a dot in a folder name does not count.
  const std::string extension = Extension(S(QFileInfo(file).fileName()));
  TRef<TTextureMedia> medium(MediumFor(extension));
  if (!medium)
    return;
  if (!medium->LoadFromFile(path)) {
    ShowMessage("Die Datei \"" + path + "\" kann nicht gelesen werden.");
    return;
  }
  // A file that does not decode is refused here rather than stored as a
  // medium that never shows anything.
  medium->LoadTexture();
  // Gradients count as decoded without a size check; pictures and videos need a loaded texture
  // with positive width and height.
  const bool decoded = medium->IsGradient() || (medium->Loaded && medium->Width > 0 && medium->Height > 0);
  if (!decoded) {
    ShowMessage("Die Datei \"" + medium->Name + "\" ist kein lesbares Bild oder Video.");
    return;
  }
  // Another import still pending gives way to this one.
  PendingImport.Set(medium.Get());
  gbGradient->hide();
  gbFileImport->show();
  gbFileImport->raise();
  medium->MakeThumbnail();
  PreviewMedium.Set(medium.Get());
  SetBackgroundEditable(true);
  // The name edit shows the medium's Name without its extension, while Name itself keeps only the
  // extension; bFileImportApplyClick later joins the typed name and the extension. For a Name of
  // "Sunset.jpg", the edit shows "Sunset" and Name becomes ".jpg".
  edBackground->setText(Q(medium->Name.substr(0, medium->Name.size() - extension.size())));
  medium->Name = extension;
}

void TThemeForm::bFileImportApplyClick() {
  TTextureMedia* medium = PendingImport.Get();
  if (!medium)
    return;
  const std::string typed = S(edBackground->text());
  const std::string name = typed + medium->Name;
  // The name becomes a file name in the media folder: nothing may lead out of it.
  const auto path = MediaFilePath(name);
  if (!path || !MediaFilePath(typed)) { // also refuses "", "." and ".." typed alone
    ShowMessage("Der Name \"" + typed +
                "\" kann nicht als Dateiname im Medienordner verwendet werden.\r\n"
                "Bitte einen Namen ohne Ordnertrenner (/ oder \\) wählen.");
    return;
  }
  // With an error_code, a failed check reports "not present" instead of throwing.
  std::error_code error;
  if (std::filesystem::exists(*path, error) &&
      !Confirm(Confirmation, "Im Medienordner gibt es schon eine Datei \"" + name +
                                 "\".\r\nSoll sie überschrieben werden?"))
    return;
  // The folder is created if needed; an error here shows up below as a failed write.
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), error);
  const std::string extension = medium->Name;
  medium->Name = name;
  if (!medium->SaveToMediaFolder()) {
    // The extension is put back, so a second try still joins the typed name and the extension
    // correctly.
    medium->Name = extension;
    ShowMessage("Die Datei \"" + *path + "\" kann nicht geschrieben werden.");
    return;
  }
  gbFileImport->hide();
  SetBackgroundEditable(false);
  // A medium of that name stored before takes the new file: it keeps its
  // GUID, so every design that shows it shows the new picture, and no second
  // row of the same name appears.
  TRef<TTextureMedia> stored;
  // FindByName gives a positive GUID for an existing medium of the same name and class.
  if (System) {
    const int64_t existing = System->Database->FindByName(name, medium->ClassName());
    if (existing > 0)
      stored.Set(dynamic_cast<TTextureMedia*>(TMedia::Load(*System->Database, existing)));
  }
  if (stored && stored.Get() != medium && stored->ClassName() == medium->ClassName()) {
    // The stored medium takes the new file data, and for gradients the gradient settings too. Its
    // texture and thumbnail are rebuilt so that every view picks up the new content.
    stored->FileData = std::move(medium->FileData);
    if (auto* gradient = dynamic_cast<TGradient*>(stored.Get())) {
      const auto* source = static_cast<TGradient*>(medium);
      gradient->GradientKind = source->GradientKind;
      gradient->StartPoint = source->StartPoint;
      gradient->Vector = source->Vector;
      gradient->ColorA = source->ColorA;
      gradient->ColorB = source->ColorB;
    }
    stored->Loaded = false;
    stored->LoadTexture();
    stored->Thumbnail.reset();
    stored->MakeThumbnail();
    PreviewMedium.Set(stored.Get());
    medium = stored.Get();
  }
  // The GUID is read again after Save, because storing a new medium can give it its GUID.
  BackgroundGUID = medium->GUID;
  if (System) {
    System->Database->Save(medium);
    BackgroundGUID = medium->GUID;
    RequestRedraw();
  }
  PendingImport.Set(nullptr);
  // The picker keeps its search text while its list is refilled.
  if (MediaPicker && MediaPicker->isVisible())
    MediaPicker->RefreshList(MediaPicker->MediaList->SearchText);
  if (OnMediaSaved)
    OnMediaSaved();
}

void TThemeForm::bCreateGradientClick() {
  gbFileImport->hide();
  gbGradient->show();
  gbGradient->raise();
  // Each click starts a fresh gradient and releases any earlier pending one; the name edit opens
  // with a default name.
  PendingGradient.Set(new TGradient);
  SetBackgroundEditable(true);
  edBackground->setText("Hintergrund-Gradient");
}

void TThemeForm::bGradientCancelClick() {
  // The question is asked only while a gradient is pending; declining it keeps the gradient box
  // open.
  if (PendingGradient && !Confirm(Confirmation, "Soll die Erstellung des Gradienten abgebrochen werden?"))
    return;
  PendingGradient.Set(nullptr);
  Dragging = false;
  gbGradient->hide();
  SetBackgroundEditable(false);
  // Back to the background the design had before the gradient was begun.
  TMedia* stored = nullptr;
  // The background chosen before goes back into the preview. A GUID of -1, or a row that is not a
  // texture medium, falls back to the default background.
  if (BackgroundGUID > 0 && System)
    stored = TMedia::Load(*System->Database, BackgroundGUID);
  if (auto* medium = dynamic_cast<TTextureMedia*>(stored)) {
    PreviewMedium.Set(medium);
    edBackground->setText(Q(medium->Name));
  } else {
    bBackgroundClearClick();
  }
}

void TThemeForm::imPreviewMouseDown(double x, double y) {
  if (!PendingGradient)
    return;
  // Positions are normalised to the preview size, clamped to at least 1 px so nothing divides by
  // zero: a click at (120, 45) in a 240×180 preview gives (0.5, 0.25).
  const double w = std::max(imPreview->width(), 1), h = std::max(imPreview->height(), 1);
  PendingGradient->StartPoint = Vec2(x / w, y / h);
  // Both ends start at the click, so the line begins as a point.
  FLineX0 = FLineX1 = x / w;
  FLineY0 = FLineY1 = y / h;
  Dragging = true;
}

void TThemeForm::imPreviewMouseMove(double x, double y) {
  if (!PendingGradient || !Dragging)
    return;
  const double w = std::max(imPreview->width(), 1), h = std::max(imPreview->height(), 1);
  FLineX1 = x / w;
  FLineY1 = y / h;
}

void TThemeForm::imPreviewMouseUp(double x, double y) {
  if (!PendingGradient || !Dragging)
    return;
  TGradient* gradient = PendingGradient.Get();
  const double w = std::max(imPreview->width(), 1), h = std::max(imPreview->height(), 1);
  // The vector runs from the start to the release point: a start of (0.5, 0.25) and a release at
  // (0.75, 0.75) give (0.25, 0.5).
  gradient->Vector = Vec2(x / w - gradient->StartPoint.X, y / h - gradient->StartPoint.Y);
  // Kind 1 is radial and 2 is linear, taken from the radio buttons at release time.
  gradient->GradientKind = rbRadial->isChecked() ? 1 : 2;
  gradient->ColorA = ColorToRGBA(ButtonColor(bColorA), 1);
  gradient->ColorB = ColorToRGBA(ButtonColor(bColorB), 1);
  // The texture and thumbnail are rebuilt on each release, so the preview shows the gradient at
  // once and a new drag redraws it.
  gradient->LoadTexture();
  gradient->MakeThumbnail();
  Dragging = false;
  PreviewMedium.Set(gradient);
}

void TThemeForm::bGradientApplyClick() {
  TGradient* gradient = PendingGradient.Get();
  if (!gradient)
    return;
  gbGradient->hide();
  // The gradient takes the name typed in the edit.
  gradient->Name = S(edBackground->text());
  SetBackgroundEditable(false);
  BackgroundGUID = gradient->GUID;
  // A gradient applied without any drag still gets a texture and a thumbnail here.
  if (!gradient->Loaded)
    gradient->LoadTexture();
  if (!gradient->Thumbnail)
    gradient->MakeThumbnail();
  PreviewMedium.Set(gradient);
  if (System)
    System->Database->Save(gradient);
  PendingGradient.Set(nullptr);
  if (MediaPicker && MediaPicker->isVisible())
    MediaPicker->RefreshList(MediaPicker->MediaList->SearchText);
  if (OnMediaSaved)
    OnMediaSaved();
}

// ---- Fonts ----

void TThemeForm::RefreshFontList(const std::string& search) {
  if (!System)
    return;
  // The list keeps the search text, so a later refill can repeat the same search.
  Fontlist->SearchText = search;
  // The search uses the list's font filter and the global tag selection.
  Fontlist->FillList(System->Database->Search(search, Fontlist->Filter(), System->SearchTags));
}

void TThemeForm::edFontSearchChange() {
  if (System && System->SearchWhileTyping)
    RefreshFontList(S(edFontSearch->text()));
}

void TThemeForm::edFontSearchEditingDone() { RefreshFontList(S(edFontSearch->text())); }

void TThemeForm::FontSetClick(int field) {
  const int row = Fontlist->currentRow();
  // The current row must also be selected; a current row without a selection sets nothing.
  if (row < 0 || !Fontlist->item(row)->isSelected())
    return;
  TDBRef* ref = Fontlist->Ref(row);
  if (!ref)
    return;
  // Loaded now, so the preview finds the style in the cache.
  LoadOrNothing<TFont>(&TFont::Load, ref->GUID);
  edFont[field]->setText(Fontlist->item(row)->text());
  FontGUIDs[field] = ref->GUID;
}

void TThemeForm::FontClearClick(int field) {
  edFont[field]->clear();
  FontGUIDs[field] = -1;
}

// ---- Leaving ----

bool TThemeForm::SettlePendingMedia() {
  if (PendingGradient) {
    if (!Confirm(Confirmation, "Soll die Erstellung des Gradienten abgebrochen werden?"))
      return false;
    if (PreviewMedium.Get() == PendingGradient.Get())
      PreviewMedium.Set(nullptr);
    PendingGradient.Set(nullptr);
    Dragging = false;
    gbGradient->hide();
  }
  if (PendingImport) {
    if (!Confirm(Confirmation, "Soll der Importiervorgang abgebrochen werden?"))
      return false;
    if (PreviewMedium.Get() == PendingImport.Get())
      PreviewMedium.Set(nullptr);
    PendingImport.Set(nullptr);
    gbFileImport->hide();
  }
  return true;
}

void TThemeForm::bCancelClick() {
  if (!SettlePendingMedia())
    return;
  close();
}

void TThemeForm::FillDesign(TTheme& design) {
  // A BackgroundGUID of -1 gives no background, which means "use the standard design's".
  design.SetBackground(dynamic_cast<TTextureMedia*>(LoadOrNothing<TMedia>(&TMedia::Load, BackgroundGUID)));
  for (int i = 0; i < 4; ++i) {
    // An unticked field is removed from the design rather than left with its old values.
    if (!cbField[i]->isChecked()) {
      design.SetField(i, nullptr);
      continue;
    }
    // Percentages become fractions, so 13 is stored as 0.13; the title, which has no spacing box,
    // gets a line spacing of 1.0.
    design.SetField(i, new TField(cbOrientationH[i]->currentIndex(), edEdge[i][0]->value() / 100.0,
                                  edEdge[i][1]->value() / 100.0, edEdge[i][2]->value() / 100.0,
                                  edEdge[i][3]->value() / 100.0, cbOrientationV[i]->currentIndex(),
                                  cbLineheight[i] ? cbLineheight[i]->value() : 1.0));
  }
  // 0 means between the text lines, 1 means separately, and -1 means there is no translation
  // field.
  design.SetTranslationLayout(cbField[FieldTranslation]->isChecked() ? (cbTransInterlace->isChecked() ? 0 : 1) : -1);
  design.SetTitleDisplay(cbField[FieldTitle]->isChecked() ? cbTitleDisplay->currentIndex() : -1);
  for (int i = 0; i < 4; ++i)
    design.SetFont(i, LoadOrNothing<TFont>(&TFont::Load, FontGUIDs[i]));
}

void TThemeForm::bApplyClick() {
  if (!SettlePendingMedia() || !System)
    return;
  // A design deleted while the window was open lives on only in the cache:
  // the input then becomes a new design. One whose store failed is stored again.
  TTheme* design = nullptr;
  // A design kept after a failed store is reused while its GUID still matches the edited one.
  // Otherwise the design is loaded only if its GUID is still stored as a TTheme; if not, a new
  // design is made.
  if (UnsavedTheme && UnsavedTheme->GUID == EditedThemeGUID)
    design = UnsavedTheme.Get();
  else if (EditedThemeGUID != -1 && System->Database->TDatabase::GetKind(EditedThemeGUID) == "TTheme")
    design = TTheme::Load(*System->Database, EditedThemeGUID);
  TRef<TTheme> held(design ? design : new TTheme);
  held->Name = S(edName->text());
  held->Tags = S(cbTags->currentText());
  // Stamped with the current time; OpenTheme shows it through DateTimeText.
  held->Updated = NowDateTime();
  FillDesign(*held.Get());
  if (!System->Database->Save(held.Get())) {
    // The window and its input stay; OK again stores this same design.
    UnsavedTheme.Set(held.Get());
    EditedThemeGUID = held->GUID;
    const std::vector<std::string>& log = System->LogLines();
    ShowMessage("Das Design konnte nicht gespeichert werden. Die Änderungen bleiben im Editor; "
                "bitte später noch einmal OK drücken." +
                (log.empty() ? std::string() : "\n\n" + log.back()));
    return;
  }
  UnsavedTheme.Set(nullptr);
  // The window closes before the callback, so the main window refreshes with this one already
  // hidden.
  close();
  if (OnThemeSaved)
    OnThemeSaved();
}

// ---- The preview ----

void TThemeForm::RegisterPreview() {
  if (!System || !System->Renderer)
    return;
  TOpenGL& renderer = *System->Renderer;
  // Registration is skipped while the slot already holds this preview, so repeated shows do not
  // register it twice.
  const bool registered = static_cast<int>(renderer.Targets.size()) > Target && renderer.Targets[Target] &&
                          renderer.Targets[Target]->Window() == imPreview;
  if (registered)
    return;
  // The native window must exist before the renderer can bind a GL target to it.
  imPreview->create();
  try {
    renderer.RegisterTarget(Target, imPreview, [this] { DrawPreview(); });
    // The preview shows the design as the form stands, changed by every
    // control without a store: while the editor is open it draws every tick.
    if (TOGLContext* target = renderer.GetTarget(Target))
      target->Animating = [this] { return isVisible(); };
    PreviewResize();
  } catch (const std::exception& e) {
    ShowMessage(std::string("OpenGL: ") + e.what());
  }
}

void TThemeForm::PreviewResize() {
  // There is nothing to bind before the preview has a native window.
  if (!System || !System->Renderer || !imPreview->handle())
    return;
  Guarded([this] {
    if (static_cast<int>(System->Renderer->Targets.size()) <= Target || !System->Renderer->Targets[Target])
      return;
    System->Renderer->BindWindow(Target, imPreview);
    if (TOGLContext* context = System->Renderer->GetTarget(Target)) {
      const qreal ratio = imPreview->devicePixelRatio();
      // The size is in device pixels: a 240×180 preview at a ratio of 2 gets 480×360.
      context->SetSize(static_cast<int>(imPreview->width() * ratio), static_cast<int>(imPreview->height() * ratio));
    }
  });
}

void TThemeForm::DrawPreview() {
  if (!System)
    return;
  try {
    // One scratch design is created once and then refilled every frame from the controls.
    if (!FPreviewDesign)
      FPreviewDesign.Set(new TTheme);
    TTheme& design = *FPreviewDesign.Get();
    // The form as it stands; media and fonts only as far as they are at hand.
    for (int i = 0; i < 4; ++i) {
      design.SetField(i, cbField[i]->isChecked()
                             ? new TField(cbOrientationH[i]->currentIndex(), edEdge[i][0]->value() / 100.0,
                                          edEdge[i][1]->value() / 100.0, edEdge[i][2]->value() / 100.0,
                                          edEdge[i][3]->value() / 100.0, cbOrientationV[i]->currentIndex(),
                                          cbLineheight[i] ? cbLineheight[i]->value() : 1.0)
                             : nullptr);
      design.SetFont(i, CachedOrNothing<TFont>(FontGUIDs[i]));
    }
    design.SetTranslationLayout(
        cbField[FieldTranslation]->isChecked() ? (cbTransInterlace->isChecked() ? 0 : 1) : -1);
    design.SetTitleDisplay(cbField[FieldTitle]->isChecked() ? cbTitleDisplay->currentIndex() : -1);
    // The pending gradient or import shows here, because PreviewMedium points at it.
    design.SetBackground(PreviewMedium.Get());

    // The sample song and its control are made once and kept for later frames.
    if (!FSampleControl.Target()) {
      auto* song = new TSong;
      song->Name = "Beispiellied";
      song->LanguageMode = 0;
      song->SetOrder(0, "1");
      song->SetVerses(2, 0, {"So sieht der Liedtext aus,\r\nZeile für Zeile."});
      auto* control = new TItemControl(song);
      control->Move(1, VerseStep);
      FSampleControl.SetTarget(control);
    }

    // The live view's transform.
    ApplyViewTransform(*System);
    static_cast<TItemControl*>(FSampleControl.Target())->Draw(&design, nullptr, false, 1000);

    // While dragging, the line follows the mouse: 0..1 maps to -1..1, so 0.5 becomes 0 and 0.25
    // becomes -0.5.
    if (Dragging) {
      // The gradient line, in item-square coordinates (-1..1, y downwards).
      glDisable(GL_TEXTURE_2D);
      glDepthFunc(GL_ALWAYS);
      glColor4f(0, 0, 0, 1);
      glLineWidth(2);
      glBegin(GL_LINES);
      glVertex3d(2 * FLineX0 - 1, 2 * FLineY0 - 1, 0);
      glVertex3d(2 * FLineX1 - 1, 2 * FLineY1 - 1, 0);
      glEnd();
      // Colour, depth test and texturing are set back to the values the line replaced before it
      // was drawn.
      glColor4f(1, 1, 1, 1);
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_TEXTURE_2D);
    }
  } catch (const std::exception& e) {
    // A frame must not raise through the timer; the next one tries again.
    System->Log(std::string("Design preview: ") + e.what());
  }
}

// ---- Keys and resizes ----

bool TThemeForm::eventFilter(QObject* watched, QEvent* event) {
  // A font style made in the main window while this window stood open shows
  // in the list as soon as the operator comes back here.
  if (watched == this && event->type() == QEvent::WindowActivate)
    Guarded([this] { RefreshFontList(S(edFontSearch->text())); });
  // GroupBox5 has no layout for its children, so each of its resizes places them again.
  if (watched == GroupBox5 && event->type() == QEvent::Resize)
    Guarded([this] { GroupBox5Resize(); });
  // The filter never consumes an event; each one continues to its target.
  return QWidget::eventFilter(watched, event);
}

} // namespace halvyn
