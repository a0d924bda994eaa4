/*
 * Builds the song editor window in code: an info page of labelled fields, a lyrics page and a
 * read-only design page. On the lyrics page the text is edited either as plain text or as a list
 * of verse entries that receive labels. OpenSong or OpenNewSong fills the widgets and shows the
 * window; one language's text is in the editor, and the other is kept in OtherLanguageText until
 * btDeEnClick swaps them. Mark buttons and keys act on whichever of the list and the two order
 * fields last got the focus, which an application-wide event filter tracks. btOKClick completes
 * unlabelled blocks and an empty order, writes every field into a loaded or new TSong and saves
 * it; each button handler runs inside Guarded, which turns exceptions into messages.
 */
#include "ui/FrmEditSong.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/USystem.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVerseEntries.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui/WindowSettings.h"

namespace halvyn {
namespace {

// The verse list keeps each entry's exact bytes here; the display text is for
// screen readers only.
constexpr int EntryRole = Qt::UserRole + 1;

// The background of selected entries; the focus frame uses the same colour so it matches the fill.
const QColor SelectedColor(200, 215, 255);
// The colour of the label strip at the right edge of each entry.
const QColor StripColor(254, 134, 128);

// Indexed by CurrentLanguage: 0 is the German text and 1 the English one, as btOKClick's messages
// name them.
const char* const LanguageCaptions[2] = {">> Deutsch <<", ">> Englisch <<"};
// btSwitchMode shows the mode it switches to: in text mode SwitchToAssign, in assign mode
// SwitchToText.
const char* const SwitchToAssign = "Strophen zuweisen";
const char* const SwitchToText = "Liedtext bearbeiten";

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The separators of the stored form never reach a field or the lyrics: they
// would shift every later field of the stored row.
std::string StoredText(std::string text) {
  // Both separator bytes are dropped wherever they occur, so for example "A\x1DB" is stored as
  // "AB".
  std::erase_if(text, [](char c) { return c == '\x1D' || c == '\x1E'; });
  return text;
}

// Only ASCII A–Z are changed, so the bytes of multi-byte UTF-8 characters stay as they are. This
// turns label codes such as "R" into the order codes "r".
std::string LowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Memos hold lines with LF; the song's text uses CR LF.
void SetMemoText(QPlainTextEdit* memo, const std::string& text) {
  QString lines = Q(text);
  // CR LF is replaced first. Replacing lone CR first would turn each CR LF into two line breaks.
  lines.replace("\r\n", "\n");
  lines.replace('\r', '\n');
  memo->setPlainText(lines);
}

std::string MemoText(const QPlainTextEdit* memo) {
  // The raw text keeps non-breaking spaces, which toPlainText would turn into blanks.
  QString text = memo->document()->toRawText();
  // The raw text of a QTextDocument ends paragraphs with U+2029. Those separators become LF and
  // then CR LF, so "a\nb" is returned as "a\r\nb".
  text.replace(QChar::ParagraphSeparator, '\n');
  text.replace(QChar::LineSeparator, '\n');
  return S(text.replace("\n", "\r\n"));
}

void SetCaption(QPushButton* button, const QString& caption) {
  button->setText(caption);
  button->setAccessibleName(caption);
}

void SetComboText(QComboBox* combo, const std::string& text) {
  // Clearing the index first means a value is never shown as a chosen suggestion. An empty text
  // leaves the combo blank.
  combo->setCurrentIndex(-1);
  combo->setEditText(Q(text));
}

// Days since 30 December 1899 as a date in the short date format.
QString ShortDate(double days) {
  // NaN, infinity and values beyond ten million days give an empty field instead of a date.
  if (!std::isfinite(days) || std::fabs(days) > 1e7)
    return {};
  // The time of day is dropped: 1.75 floors to day 1, which is 31 December 1899.
  const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
  return QLocale().toString(date, QLocale::ShortFormat);
}

// The picture of a design's background: the medium's picture when it is at
// hand, else its stored thumbnail, else the picture read for the purpose.
QImage DesignPicture(TTheme* design) {
  // No design or no background gives a null image, which the preview paints as nothing.
  TTextureMedia* medium = design ? design->GetBackground() : nullptr;
  if (!medium)
    return {};
  auto toImage = [](const TBitmap& bitmap) {
    // The buffer must hold at least Width × Height × 3 bytes (three bytes per pixel, rows without
    // padding), or no image is made. copy() gives the QImage its own pixels, since this
    // constructor only borrows the bitmap's bytes.
    if (bitmap.Empty() || bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) * bitmap.Height * 3)
      return QImage();
    return QImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Width * 3, QImage::Format_BGR888).copy();
  };
  auto picture = [&]() {
    // The medium's stored size is used to crop. A zero width or height gives no picture.
    return medium->Width > 0 && medium->Height > 0 ? toImage(Crop(medium->Image, medium->Width, medium->Height))
                                                   : QImage();
  };
  if (medium->Loaded && !medium->Image.Empty())
    return picture();
  if (medium->Thumbnail)
    return toImage(*medium->Thumbnail);
  // The picture is loaded only when neither a loaded image nor a thumbnail exists. A failure here
  // is caught by OpenSong.
  medium->LoadTexture();
  return picture();
}

} // namespace

// ---------------------------------------------------------------------------

TVerseItemDelegate::TVerseItemDelegate(TSongForm* form) : QStyledItemDelegate(form), FForm(form) {}

void TVerseItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  // The entry's exact bytes come from EntryRole, not from the display text.
  const std::string entry = index.data(EntryRole).toByteArray().toStdString();
  const QModelIndex next = index.sibling(index.row() + 1, 0);
  // A next entry that begins with CR LF has an empty first line and is a continuation of this
  // entry. This entry's strip then runs down through the gap below it.
  const bool continuesBelow =
      next.isValid() && next.data(EntryRole).toByteArray().startsWith(QByteArrayLiteral("\r\n"));
  FForm->lstVersesDrawItem(*painter, option.rect, entry, option.state.testFlag(QStyle::State_Selected),
                           continuesBelow);
  if (option.state.testFlag(QStyle::State_HasFocus)) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    // The focus frame leaves out the strip at the right and the gap at the bottom.
    focus.rect = option.rect.adjusted(0, 0, -TSongForm::StripWidth, -TSongForm::EntryGap);
    focus.backgroundColor = option.state.testFlag(QStyle::State_Selected) ? SelectedColor : Qt::white;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
  }
}

QSize TVerseItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const std::string entry = index.data(EntryRole).toByteArray().toStdString();
  const QFontMetrics metrics(option.font);
  int width = 0;
  for (const std::string& line : Split(entry, LineBreak))
    width = std::max(width, metrics.horizontalAdvance(Q(line)));
  // The width is 4 px of padding on each side of the widest line, plus the strip. The height comes
  // from the line count through lstVersesMeasureItem.
  return {4 + width + 4 + TSongForm::StripWidth, FForm->lstVersesMeasureItem(entry)};
}

// ---------------------------------------------------------------------------

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {}

void TPicturePreview::SetPicture(const QImage& picture) {
  FPicture = picture;
  update();
}

void TPicturePreview::paintEvent(QPaintEvent*) {
  // A null picture paints nothing.
  if (FPicture.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The picture is scaled to fit and centred. A 200×100 picture in a 150×150 widget is drawn at
  // 150×75 with a top offset of (150−75)/2 = 37.
  const QSize size = FPicture.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawImage(target, FPicture);
}

// ---------------------------------------------------------------------------

TSongForm::TSongForm(QWidget* parent) : QWidget(parent) {
  setObjectName("SongForm");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle("Lied bearbeiten");
  resize(403, 403);
  // The minimum size applies from here on, so the 403×403 start still satisfies it.
  setMinimumSize(300, 400);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setAccessibleName("PageControl");
  layout->addWidget(PageControl, 1);
  CreateInfosPage();
  CreateLyricsPage();
  CreateDesignPage();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btOK = new QPushButton(this);
  btOK->setObjectName("btOK");
  SetCaption(btOK, "OK");
  btCancel = new QPushButton(this);
  btCancel->setObjectName("btCancel");
  SetCaption(btCancel, "Abbrechen");
  buttons->addWidget(btOK);
  buttons->addWidget(btCancel);
  layout->addLayout(buttons);
  // Each click handler runs through Guarded, so an exception shows a message instead of leaving
  // the event loop.
  connect(btOK, &QPushButton::clicked, this, [this]() { Guarded([this]() { btOKClick(); }); });
  connect(btCancel, &QPushButton::clicked, this, [this]() { Guarded([this]() { btCancelClick(); }); });

  // Key preview: every key release that reaches this window passes through
  // its native window first, whichever control has the focus. The same
  // filter sees the focus entering the list and the order fields, and the
  // list's marking keys before the list acts on them.
  qApp->installEventFilter(this);

  // The first size shows every caption whole with the desktop's font; then
  // the size the operator left it at.
  resize(layout->totalSizeHint().expandedTo(size()));
  RememberWindowGeometry(this);
}

TSongForm::~TSongForm() {
  // The instance is checked because the application may already be gone when the form is
  // destroyed.
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
}

void TSongForm::CreateInfosPage() {
  auto* page = new QWidget;
  page->setObjectName("tsInfos");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);

  // A labelled control: the caption above it, its accessible name the caption.
  auto place = [&](QWidget* control, const char* name, const QString& caption, int row, int column, int span) {
    control->setObjectName(name);
    control->setAccessibleName(caption);
    auto* label = new QLabel(caption, page);
    label->setObjectName(QString(name) + "Label");
    // The buddy lets the label's mnemonic move the focus to its control.
    label->setBuddy(control);
    grid->addWidget(label, row, column, 1, span);
    grid->addWidget(control, row + 1, column, 1, span);
  };
  auto edit = [&](const char* name, const QString& caption, int row, int column, int span) {
    auto* control = new QLineEdit(page);
    place(control, name, caption, row, column, span);
    return control;
  };
  auto combo = [&](const char* name, const QString& caption, const QStringList& suggestions, int row, int column,
                   int span) {
    auto* control = new QComboBox(page);
    control->setEditable(true);
    // The suggestions belong to the window's design; typed text never joins them.
    control->setInsertPolicy(QComboBox::NoInsert);
    control->addItems(suggestions);
    // No suggestion is preselected, so the field starts empty.
    control->setCurrentIndex(-1);
    // The longest suggestion must not widen the window.
    control->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    control->setMinimumContentsLength(6);
    place(control, name, caption, row, column, span);
    return control;
  };

  // Six columns: fields span 6, 3 or 2 of them.
  edTitle = edit("edTitle", "Liedtitel:", 0, 0, 6);
  edAka = edit("edAka", "Alternativtitel / Bekannte Auszüge:", 2, 0, 6);
  edBibleRef = edit("edBibleRef", "Referenzbibeltext:", 4, 0, 2);
  edCCLI = edit("edCCLI", "CCLI-Nr:", 4, 2, 2);
  edYear = edit("edYear", "Jahr:", 4, 4, 2);
  cbAuthors = combo("cbAuthors", "Autoren (Musik, Text):", {}, 6, 0, 3);
  cbTranslator = combo("cbTranslator", "Übersetzung:", {}, 6, 3, 3);
  cbPublisher = combo("cbPublisher", "Verlag:", {}, 8, 0, 3);
  cbGenre = combo("cbGenre", "Genre:",
                  {"Choral", "Traditionell", "Melodisch", "Nachdenklich", "Lebendig", "Mehrstimmig"}, 8, 3, 3);
  cbAdministrator = combo("cbAdministrator", "Rechteverwaltung (abweichend):",
                          {"beim Originalverlag", "beim Urheber", "Hänssler Verlag", "Gerth Medienverlag"}, 10, 0, 3);
  cbSource = combo("cbSource", "Quelle:",
                   {"SongSelect", "Wiedenester Liederbuch (2009)", "Feiert Jesus 1", "Feiert Jesus 2",
                    "Feiert Jesus 3", "In Love with Jesus", "In Love with Jesus 2", "SONG 1+2", "Du bist Herr 1-4",
                    "Du bist Herr 5", "Von Jesus singen 2", "Sonstige"},
                   10, 3, 3);
  moComment = new QPlainTextEdit(page);
  // Tab moves on to the next control instead of typing a tab character into the comment.
  moComment->setTabChangesFocus(true);
  // The comment shows at least three lines, plus 8 px for the frame.
  moComment->setMinimumHeight(3 * moComment->fontMetrics().lineSpacing() + 8);
  place(moComment, "moComment", "Kommentar:", 12, 0, 6);
  // Row 13 takes all extra height, which keeps the last-change line at the bottom.
  grid->setRowStretch(13, 1);

  edLastChange = new QLineEdit(page);
  edLastChange->setObjectName("edLastChange");
  edLastChange->setAccessibleName("Zuletzt geändert:");
  edLastChange->setReadOnly(true);
  // Click focus keeps this read-only field out of the Tab order.
  edLastChange->setFocusPolicy(Qt::ClickFocus);
  auto* lastChangeLabel = new QLabel("Zuletzt geändert:", page);
  lastChangeLabel->setObjectName("edLastChangeLabel");
  lastChangeLabel->setBuddy(edLastChange);
  grid->addWidget(lastChangeLabel, 14, 0, 1, 2);
  grid->addWidget(edLastChange, 14, 2, 1, 2);

  PageControl->addTab(page, "Infos");
}

void TSongForm::CreateLyricsPage() {
  auto* page = new QWidget;
  page->setObjectName("tsLyrics");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(4);

  QFont listFont = font();
  // The text and the list share one pixel-sized font.
  listFont.setPixelSize(ListFontHeight);

  // Switching mode and language.
  auto* top = new QHBoxLayout;
  btSwitchMode = new QPushButton(page);
  btSwitchMode->setObjectName("btSwitchMode");
  SetCaption(btSwitchMode, SwitchToAssign);
  btDeEn = new QPushButton(page);
  btDeEn->setObjectName("btDeEn");
  SetCaption(btDeEn, LanguageCaptions[0]);
  top->addWidget(btSwitchMode);
  top->addWidget(btDeEn);
  top->addStretch(1);
  grid->addLayout(top, 0, 0, 1, 2);
  connect(btSwitchMode, &QPushButton::clicked, this, [this]() { Guarded([this]() { btSwitchModeClick(); }); });
  connect(btDeEn, &QPushButton::clicked, this, [this]() { Guarded([this]() { btDeEnClick(); }); });

  // The text and the verse list share one place; one of them is shown.
  moVerses = new QPlainTextEdit(page);
  moVerses->setObjectName("moVerses");
  moVerses->setAccessibleName("moVerses");
  moVerses->setFont(listFont);
  // Without wrapping, each text line stays one line, as it appears in the list entries.
  moVerses->setLineWrapMode(QPlainTextEdit::NoWrap);
  moVerses->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  moVerses->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lstVerses = new QListWidget(page);
  lstVerses->setObjectName("lstVerses");
  lstVerses->setAccessibleName("lstVerses");
  lstVerses->setFont(listFont);
  lstVerses->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Entries differ in height, so each item is measured on its own.
  lstVerses->setUniformItemSizes(false);
  lstVerses->setResizeMode(QListView::Adjust);
  lstVerses->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lstVerses->setItemDelegate(new TVerseItemDelegate(this));
  lstVerses->hide();
  grid->addWidget(moVerses, 1, 0);
  // The text and the list share the same cell. The mode code shows one of them and hides the
  // other.
  grid->addWidget(lstVerses, 1, 0);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  // A selection change repaints the whole list: continuation entries draw
  // their strip into the gap above them.
  connect(lstVerses->selectionModel(), &QItemSelectionModel::selectionChanged, lstVerses->viewport(),
          [this]() { lstVerses->viewport()->update(); });

  // Mark buttons: caption, then the label code as hint. A narrow column, so
  // that the lyrics keep most of the width.
  auto* marksPanel = new QWidget(page);
  marksPanel->setObjectName("pnMarks");
  // The column is twice as wide as the widest caption, "Refrain 2", in the window's font.
  marksPanel->setFixedWidth(fontMetrics().horizontalAdvance("Refrain 2") * 2);
  auto* marks = new QGridLayout(marksPanel);
  marks->setContentsMargins(0, 0, 0, 0);
  marks->setSpacing(2);
  auto markButton = [&](const char* name, const QString& caption, const QString& hint, int row, int column,
                        int span) {
    auto* button = new QPushButton(caption, marksPanel);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    // btMarkClick and InsertButtonClick read the tool tip as the code to insert. Changing a hint
    // therefore changes what the button writes.
    button->setToolTip(hint);
    // A click leaves the focus (and the caret) where the operator was typing.
    button->setFocusPolicy(Qt::TabFocus);
    // An ignored horizontal policy lets the buttons shrink to the panel's fixed width.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    marks->addWidget(button, row, column, 1, span);
    return button;
  };
  std::vector<QPushButton*> markButtons;
  for (int i = 1; i <= 6; ++i) {
    const QString digit = QString::number(i);
    // Three digit buttons fill each row of the six-column grid: i = 5 gives row (5−1)/3 = 1 and
    // column (5−1)%3×2 = 2, spanning 2 columns.
    markButtons.push_back(markButton(qPrintable("btMark" + digit), digit, digit, (i - 1) / 3, (i - 1) % 3 * 2, 2));
  }
  markButtons.push_back(markButton("btMarkRefrain", "Refrain", "R", 2, 0, 6));
  markButtons.push_back(markButton("btMarkRefrain2", "Refrain 2", "T", 3, 0, 6));
  markButtons.push_back(markButton("btMarkIntro", "Intro", "I", 4, 0, 3));
  markButtons.push_back(markButton("btMarkOutro", "Outro", "O", 4, 3, 3));
  markButtons.push_back(markButton("btMarkBridge", "Bridge", "B", 5, 0, 3));
  // In the list, this button marks the selected entries "[?]"; AppendToOrder never adds "?" to an
  // order.
  markButtons.push_back(markButton("btUnmark", "?", "?", 5, 3, 3));
  marks->setRowStretch(6, 1);
  grid->addWidget(marksPanel, 1, 1);
  for (QPushButton* button : markButtons)
    connect(button, &QPushButton::clicked, this, [this, button]() { Guarded([this, button]() { btMarkClick(button); }); });

  // Preferred languages.
  auto* languages = new QHBoxLayout;
  auto* langLabel = new QLabel("Bevorzugte Sprachen:", page);
  langLabel->setObjectName("cbLangLabel");
  cbLang = new QComboBox(page);
  cbLang->setObjectName("cbLang");
  cbLang->setAccessibleName("Bevorzugte Sprachen:");
  // The item index is the LanguageMode stored with the song, 0 to 3.
  cbLang->addItems({"nur Deutsch", "nur Englisch", "Deutsch-Englisch", "Englisch-Deutsch"});
  langLabel->setBuddy(cbLang);
  languages->addWidget(langLabel);
  languages->addWidget(cbLang, 1);
  grid->addLayout(languages, 2, 0, 1, 2);

  // The two order texts with the buttons that build them.
  auto orderEdit = [&](const char* name, const QString& caption, int row) {
    auto* label = new QLabel(caption, page);
    label->setObjectName(QString(name) + "Label");
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    // An order text holds at most 255 characters.
    edit->setMaxLength(255);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0, 1, 2);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(edit, 1);
    grid->addLayout(line, row + 1, 0, 1, 2);
    // The row is returned so that buttons can be added after the edit.
    return std::pair{edit, line};
  };
  QHBoxLayout* orderLine = nullptr;
  QHBoxLayout* multiOrderLine = nullptr;
  std::tie(edOrder, orderLine) = orderEdit("edOrder", "Reihenfolge:", 3);
  std::tie(edMultiOrder, multiOrderLine) = orderEdit("edMultiOrder", "Reihenfolge (zweisprachig):", 5);

  btAutoOrder = new QPushButton("Auto", page);
  btAutoOrder->setObjectName("btAutoOrder");
  btAutoOrder->setAccessibleName("Auto");
  // A click leaves the focus in the order field the operator was in, so LastEnteredControl still
  // names the field Auto should fill.
  btAutoOrder->setFocusPolicy(Qt::TabFocus);
  orderLine->addWidget(btAutoOrder);
  connect(btAutoOrder, &QPushButton::clicked, this, [this]() { Guarded([this]() { btAutoOrderClick(); }); });

  auto insertButton = [&](const char* name, const QString& caption, const QString& hint) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::TabFocus);
    multiOrderLine->addWidget(button);
    connect(button, &QPushButton::clicked, this,
            [this, button]() { Guarded([this, button]() { InsertButtonClick(button); }); });
  };
  // The hints "*" and "|" are the codes appended to the order field.
  insertButton("btAddLangSwitch", "De<>En", "*");
  insertButton("btAddDaCapo", "da capo", "|");

  PageControl->addTab(page, "Liedtext");
}

void TSongForm::CreateDesignPage() {
  auto* page = new QWidget;
  page->setObjectName("tsDesign");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(4);

  auto* label = new QLabel("Designname:", page);
  label->setObjectName("edDesignNameLabel");
  edDesignName = new QLineEdit(page);
  edDesignName->setObjectName("edDesignName");
  edDesignName->setAccessibleName("Designname:");
  // The design is chosen elsewhere; the name is only shown.
  edDesignName->setReadOnly(true);
  label->setBuddy(edDesignName);
  grid->addWidget(label, 0, 0, 1, 2);
  grid->addWidget(edDesignName, 1, 0, 1, 2);

  imDesignPreview = new TPicturePreview(page);
  imDesignPreview->setObjectName("imDesignPreview");
  imDesignPreview->setAccessibleName("imDesignPreview");
  grid->addWidget(imDesignPreview, 2, 0);

  Memo1 = new QPlainTextEdit(page);
  Memo1->setObjectName("Memo1");
  Memo1->setAccessibleName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlainText("In dieser Version \nkönnen Designs nur \nzugewiesen werden, \nindem man das \n"
                      "entsprechende Lied in \nder Vorschau öffnet \nund ein Design mit der \n"
                      "Vorschau verknüpft \n(z.B. per Drag & Drop).");
  // The width fits the longest text line plus room for the frame and the scroll bar.
  Memo1->setFixedWidth(Memo1->fontMetrics().horizontalAdvance("und ein Design mit der  ") + 24);
  grid->addWidget(Memo1, 2, 1);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(0, 1);

  PageControl->addTab(page, "Design");
}

// ---------------------------------------------------------------------------

void TSongForm::Guarded(const std::function<void()>& handler) {
  // Whatever the handler changed before it threw stays changed. Exceptions not derived from
  // std::exception are caught as well.
  try {
    handler();
  } catch (const std::exception& e) {
    ShowMessage(std::string("Fehler im Liededitor: ") + e.what());
  } catch (...) {
    ShowMessage("Unbekannter Fehler im Liededitor.");
  }
}

void TSongForm::OpenSong(TSong* song) {
  // A null song is ignored, and the window is not shown.
  if (!song)
    return;
  TTheme* design = song->GetDesign();
  EditedSongGUID = song->GUID;
  // -1 stands for no design; btOKClick loads a design only for a GUID above 0.
  EditedDesignGUID = design ? design->GUID : -1;

  edTitle->setText(Q(song->Name));
  edAka->setText(Q(song->Aka));
  edBibleRef->setText(Q(song->BibleRef));
  edCCLI->setText(Q(song->CCLI));
  SetComboText(cbAuthors, song->Authors);
  SetComboText(cbTranslator, song->Translator);
  edYear->setText(Q(song->Year));
  SetComboText(cbPublisher, song->Publisher);
  SetComboText(cbGenre, song->Genre);
  SetComboText(cbAdministrator, song->Administrator);
  SetComboText(cbSource, song->Source);
  SetMemoText(moComment, song->Comment);
  edLastChange->setText(ShortDate(song->Updated));

  moVerses->clear();
  moVerses->hide();
  lstVerses->clear();
  // An out-of-range mode shows the first entry.
  cbLang->setCurrentIndex(song->LanguageMode >= 0 && song->LanguageMode <= 3 ? song->LanguageMode : 0);

  // The shown language is the mode's parity, kept at 0 or 1 even when the mode is negative: −3 % 2
  // is −1, +2 gives 1, and % 2 gives 1. Modes 1 and 3 open the English text.
  const int language = ((song->LanguageMode % 2) + 2) % 2;
  SetCaption(btDeEn, LanguageCaptions[language]);

  // The language switch is the block "[*]"; a "[*]" inside a slide is not it.
  const std::string lyrics = song->FormatLyrics();
  // The switch counts only at the very start or after a blank line. For a match after a blank
  // line, adding 4 skips the CR LF CR LF, so at points to "[*]".
  size_t at = lyrics.starts_with("[*]") ? 0 : lyrics.find("\r\n\r\n[*]");
  if (at != 0 && at != std::string::npos)
    at += 4;
  // For "A\r\n\r\n[*]\r\n\r\nB", find gives 1 and at becomes 5: the first piece is "A", and the
  // second starts after "[*]" at 8. Without a switch, at is npos, min takes the whole lyrics as
  // the first piece, and the second is empty.
  const std::string pieces[2] = {Trim(lyrics.substr(0, std::min(at, lyrics.size()))),
                                 at == std::string::npos ? std::string() : Trim(lyrics.substr(at + 3))};
  // The shown language fills the list; the other language is kept as text.
  FillVerseList(pieces[language]);
  // Kept with label names, as text mode shows it.
  OtherLanguageText = TextFromEntries(VerseEntries(pieces[1 - language]));
  CurrentLanguage = language;
  // A stored song opens in assign mode.
  AssignMode = true;
  lstVerses->show();
  SetCaption(btSwitchMode, SwitchToText);

  edOrder->setText(Q(song->GetOrder(0)));
  edMultiOrder->setText(Q(song->GetOrder(1)));

  edDesignName->setText(design ? Q(design->Name) : QString());
  QImage picture;
  try {
    picture = DesignPicture(design);
  } catch (const std::exception&) {
    // A background that cannot be read shows no picture here.
  }
  imDesignPreview->SetPicture(picture);

  setWindowTitle("Lied: \"" + Q(song->Name) + "\"");
  ShowWindow();
}

void TSongForm::OpenNewSong() {
  // -1 makes OK create a new song instead of loading one.
  EditedSongGUID = -1;
  EditedDesignGUID = -1;

  for (QLineEdit* edit : {edTitle, edAka, edBibleRef, edCCLI, edYear, edLastChange})
    edit->clear();
  for (QComboBox* combo : {cbAuthors, cbTranslator, cbPublisher, cbGenre, cbAdministrator, cbSource})
    SetComboText(combo, "");
  moComment->clear();
  moVerses->clear();
  edOrder->clear();
  edMultiOrder->clear();
  edDesignName->clear();
  imDesignPreview->SetPicture(QImage());

  // A new song opens in text mode.
  moVerses->show();
  lstVerses->clear();
  lstVerses->hide();
  SetCaption(btSwitchMode, SwitchToAssign);
  AssignMode = false;
  CurrentLanguage = 0;
  SetCaption(btDeEn, LanguageCaptions[0]);
  cbLang->setCurrentIndex(0);
  OtherLanguageText.clear();

  setWindowTitle("Neues Lied");
  ShowWindow();
}

void TSongForm::ShowWindow() {
  if (isMinimized())
    setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

std::string TSongForm::EditorText(int language) const {
  // The language not in the editor comes from OtherLanguageText. The shown one is read from the
  // list or the memo, whichever is visible.
  if (language != CurrentLanguage)
    return OtherLanguageText;
  return AssignMode ? TextFromVerseList() : MemoText(moVerses);
}

void TSongForm::btSwitchModeClick() {
  if (AssignMode) {
    // Switching goes through text in both directions: TextFromVerseList here, and VerseEntries
    // through FillVerseList on the way back.
    SetMemoText(moVerses, TextFromVerseList());
    moVerses->show();
    lstVerses->hide();
    AssignMode = false;
    SetCaption(btSwitchMode, SwitchToAssign);
    moVerses->setFocus();
  } else {
    FillVerseList(MemoText(moVerses));
    moVerses->hide();
    lstVerses->show();
    AssignMode = true;
    SetCaption(btSwitchMode, SwitchToText);
    lstVerses->setFocus();
  }
}

void TSongForm::btDeEnClick() {
  // The other language's text is copied before it is overwritten. The memo receives it in both
  // modes, so a later mode switch starts from it.
  const std::string text = OtherLanguageText;
  OtherLanguageText = EditorText(CurrentLanguage);
  SetMemoText(moVerses, text);
  if (AssignMode)
    FillVerseList(text);
  CurrentLanguage = 1 - CurrentLanguage;
  SetCaption(btDeEn, LanguageCaptions[CurrentLanguage]);
}

void TSongForm::FillVerseList(const std::string& text) { SetListEntries(VerseEntries(text)); }

void TSongForm::SetListEntries(const TAoS& entries) {
  lstVerses->clear();
  for (const std::string& entry : entries) {
    auto* item = new QListWidgetItem(Q(entry));
    // The display text goes through QString; EntryRole keeps the entry's bytes unchanged for later
    // reading.
    item->setData(EntryRole, QByteArray::fromStdString(entry));
    lstVerses->addItem(item);
  }
}

TAoS TSongForm::VerseListEntries() const {
  TAoS entries;
  for (int i = 0; i < lstVerses->count(); ++i)
    entries.push_back(lstVerses->item(i)->data(EntryRole).toByteArray().toStdString());
  return entries;
}

std::string TSongForm::TextFromVerseList() const { return TextFromEntries(VerseListEntries()); }

void TSongForm::MarkSelected(const std::string& marker) {
  TAoS entries = VerseListEntries();
  std::vector<bool> selected;
  for (int i = 0; i < lstVerses->count(); ++i)
    selected.push_back(lstVerses->item(i)->isSelected());
  // MarkEntries rewrites the entries from the selection flags. Both roles are then updated so the
  // screen text and the stored bytes stay the same.
  MarkEntries(entries, selected, marker);
  for (int i = 0; i < lstVerses->count(); ++i) {
    QListWidgetItem* item = lstVerses->item(i);
    const std::string& entry = entries[static_cast<size_t>(i)];
    item->setData(EntryRole, QByteArray::fromStdString(entry));
    item->setText(Q(entry));
  }
  lstVerses->viewport()->update();
}

void TSongForm::btMarkClick(QPushButton* button) {
  const std::string hint = S(button->toolTip());
  // The click acts on the control last entered. If that is none of the list and the two order
  // fields, the click does nothing.
  if (LastEnteredControl == lstVerses)
    MarkSelected("[" + hint + "]");
  else if (LastEnteredControl == edOrder || LastEnteredControl == edMultiOrder)
    AppendToOrder(static_cast<QLineEdit*>(LastEnteredControl), LowerASCII(hint));
}

void TSongForm::InsertButtonClick(QPushButton* button) {
  if (LastEnteredControl == edOrder || LastEnteredControl == edMultiOrder)
    AppendToOrder(static_cast<QLineEdit*>(LastEnteredControl), LowerASCII(S(button->toolTip())));
}

void TSongForm::AppendToOrder(QLineEdit* edit, const std::string& text) {
  if (text == "?")
    return;
  edit->setText(edit->text() + Q(text));
  // The caret goes to the end without selecting anything.
  edit->end(false);
}

void TSongForm::btAutoOrderClick() {
  // The bilingual field is filled only if it was the last one entered; in every other case the
  // single-language field is.
  QLineEdit* target = LastEnteredControl == edMultiOrder ? edMultiOrder : edOrder;
  // The labels come from the current text of the shown language.
  const std::string order =
      AutoOrder(LabelsWithSlides(VerseEntries(EditorText(CurrentLanguage))), target == edMultiOrder);
  // Without any label there is nothing to build, and the operator's text stays.
  if (order.empty())
    return;
  target->setText(Q(order));
  target->end(false);
}

void TSongForm::OnControlEnter(QWidget* control) { LastEnteredControl = control; }

bool TSongForm::lstVersesKeyDown(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Combinations with Ctrl or Alt keep their meaning in the list (Ctrl+A selects all).
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  const int key = event->key();
  if (key == Qt::Key_Delete) {
    MarkSelected(UnassignedMarker);
    return true;
  }
  // Only the digits of the main keyboard: the number pad scrolls and selects.
  if (key >= Qt::Key_1 && key <= Qt::Key_9 && !(modifiers & Qt::KeypadModifier)) {
    // Key 5 marks the selected entries "[5]".
    MarkSelected("[" + std::string(1, static_cast<char>('1' + (key - Qt::Key_1))) + "]");
    return true;
  }
  switch (key) {
  case Qt::Key_B:
  case Qt::Key_I:
  case Qt::Key_O:
  case Qt::Key_R:
  case Qt::Key_T:
    // Qt's letter key codes are their upper-case ASCII codes, so Key_R gives "[R]", the same code
    // as the Refrain button's hint.
    MarkSelected("[" + std::string(1, static_cast<char>('A' + (key - Qt::Key_A))) + "]");
    return true;
  default:
    // Every other key, navigation included, is left to the list.
    return false;
  }
}

int TSongForm::lstVersesMeasureItem(const std::string& entry) const {
  // The label line counts toward the height even though only the lines after it are drawn as text.
  return static_cast<int>(Split(entry, LineBreak).size()) * LineHeight;
}

void TSongForm::lstVersesDrawItem(QPainter& painter, const QRect& rect, const std::string& entry, bool selected,
                                  bool continuesBelow) const {
  painter.save();
  painter.setFont(lstVerses->font());
  const QFontMetrics metrics(painter.fontMetrics());
  // Edges as the entry sees them: right and bottom are one past the last pixel.
  const int left = rect.left(), top = rect.top();
  const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();

  // The bottom EntryGap pixels stay unfilled and separate one entry from the next.
  painter.fillRect(QRect(left, top, rect.width(), rect.height() - EntryGap), selected ? SelectedColor : Qt::white);
  painter.setPen(Qt::black);
  const TAoS lines = Split(entry, LineBreak);
  for (size_t i = 1; i < lines.size(); ++i)
    painter.drawText(left + 4, top + 3 + static_cast<int>(i - 1) * LineHeight + metrics.ascent(), Q(lines[i]));

  // The strip of a label runs on through its continuation entries.
  const bool continuation = lines[0].empty();
  // A continuation's strip reaches up into the gap above it, and an entry continued below fills
  // its own gap. Together the strips join into one bar.
  const int stripTop = continuation ? top - EntryGap : top;
  const int stripBottom = continuesBelow ? bottom : bottom - EntryGap;
  painter.fillRect(QRect(right - StripWidth, stripTop, StripWidth, stripBottom - stripTop), StripColor);
  // The strip shows the label's second character: "[R]" draws "R" and "[3]" draws "3", 12 px from
  // the right edge and centred vertically above the gap.
  if (!continuation && lines[0].size() > 1)
    painter.drawText(right - 12, (top + bottom - EntryGap - LineHeight) / 2 + metrics.ascent(),
                     Q(lines[0].substr(1, 1)));
  painter.restore();
}

void TSongForm::btOKClick() {
  // Without a database nothing is stored and the window stays open with its text.
  if (!System || !System->Database) {
    ShowMessage("Das Lied kann nicht gespeichert werden: es ist keine Bibliothek geöffnet. "
                "Der Text bleibt im Editor.");
    return;
  }
  TDatabase& database = *System->Database;

  // Blocks typed without a label become the next free verses: nothing the
  // operator typed may vanish on OK.
  std::array<TAoS, 2> entries = {VerseEntries(EditorText(0)), VerseEntries(EditorText(1))};
  std::string infoLines;
  for (int language = 0; language < 2; ++language) {
    int missing = 0;
    // given holds the label numbers assigned to unlabelled blocks, and missing counts the blocks
    // left without one. The message reports both together, so 2 assigned and 1 missing reads "3".
    const std::vector<int> given = NumberUnassignedEntries(entries[static_cast<size_t>(language)], &missing);
    if (missing > 0) {
      ShowMessage(std::string("Im ") + (language == 0 ? "deutschen" : "englischen") +
                  " Liedtext haben " + std::to_string(missing + static_cast<int>(given.size())) +
                  " Textblöcke keine Bezeichnung, aber es sind nicht mehr genug Strophennummern frei. "
                  "Bitte die Blöcke zuweisen; das Lied wurde noch nicht gespeichert.");
      return;
    }
    if (given.empty())
      continue;
    std::string names;
    for (size_t i = 0; i < given.size(); ++i)
      names += (i == 0 ? "" : i + 1 == given.size() ? " und " : ", ") + LabelName(given[i]);
    infoLines += std::string(infoLines.empty() ? "" : "\n") + "Textblöcke ohne Bezeichnung im " +
                 (language == 0 ? "deutschen" : "englischen") + " Liedtext wurden als " + names + " gespeichert.";
  }

  // The order text the chosen language mode walks may not be empty, or the
  // song shows only its title: an empty one is built as "Auto" builds it.
  const int languageMode = std::max(0, cbLang->currentIndex());
  // Modes 0 and 1 show one language and use the single order; modes 2 and 3 use the bilingual
  // order.
  QLineEdit* neededOrder = languageMode < 2 ? edOrder : edMultiOrder;
  if (Trim(S(neededOrder->text())).empty()) {
    std::array<bool, VerseLabels> labels{};
    // A single-language mode takes only that language's labels; a bilingual mode takes the labels
    // found in either language.
    for (int language = 0; language < 2; ++language)
      if (languageMode >= 2 || language == languageMode) {
        const auto found = LabelsWithSlides(entries[static_cast<size_t>(language)]);
        for (size_t i = 0; i < labels.size(); ++i)
          labels[i] = labels[i] || found[i];
      }
    const std::string order = AutoOrder(labels, languageMode >= 2);
    // Without any label, the order stays empty and no message is added.
    if (!order.empty()) {
      neededOrder->setText(Q(order));
      infoLines += std::string(infoLines.empty() ? "" : "\n") + "Die " +
                   (languageMode < 2 ? "Reihenfolge" : "zweisprachige Reihenfolge") +
                   " war leer und wurde automatisch erstellt: " + order;
    }
  }

  // Everything that can fail to load comes before the song takes the input.
  TTheme* design = EditedDesignGUID > 0 ? TTheme::Load(database, EditedDesignGUID) : nullptr;
  TSong* song = EditedSongGUID > 0 ? TSong::Load(database, EditedSongGUID) : nullptr;
  if (!song)
    song = new TSong;
  // A new song joins the cache with its first save; until then it is ours.
  struct TNewSongGuard {
    TSong* Song;
    // The guard runs on every way out, including an exception caught by Guarded. It disposes the
    // song only when nothing references it.
    ~TNewSongGuard() {
      if (Song && Song->ReferenceCount() == 0)
        Song->Dispose();
    }
  } guard{song};

  // Every field passes through StoredText before it reaches the song.
  song->Name = StoredText(S(edTitle->text()));
  song->Aka = StoredText(S(edAka->text()));
  song->Authors = StoredText(S(cbAuthors->currentText()));
  song->Translator = StoredText(S(cbTranslator->currentText()));
  song->Year = StoredText(S(edYear->text()));
  song->Publisher = StoredText(S(cbPublisher->currentText()));
  song->Administrator = StoredText(S(cbAdministrator->currentText()));
  song->Source = StoredText(S(cbSource->currentText()));
  song->BibleRef = StoredText(S(edBibleRef->text()));
  song->CCLI = StoredText(S(edCCLI->text()));
  song->Genre = StoredText(S(cbGenre->currentText()));
  song->Comment = StoredText(MemoText(moComment));
  song->Updated = NowDateTime();
  song->SetOrder(0, S(edOrder->text()));
  song->SetOrder(1, S(edMultiOrder->text()));
  song->SetDesign(design);
  song->LanguageMode = languageMode;

  // Each language's blocks with codes: marker lines of either mode, in any
  // letter case and with blanks around them, reach ParseLyrics as codes.
  const std::string separator = "\r\n\r\n";
  // The lyrics are assembled as German, a blank line, "[*]", a blank line, then English. OpenSong
  // splits the stored lyrics again at "[*]" after a blank line.
  const std::string lyrics = separator + CodedTextFromEntries(entries[0]) + separator + "[*]" + separator +
                             CodedTextFromEntries(entries[1]);
  song->ParseLyrics(Trim(StoredText(lyrics)));

  if (!database.Save(song)) {
    // The input stays; OK again stores this same song, not another new one.
    EditedSongGUID = song->GUID;
    // The last log line, if there is one, is added to the message.
    const std::vector<std::string>& log = System->LogLines();
    ShowMessage("Das Lied konnte nicht gespeichert werden. Der Text bleibt im Editor; "
                "bitte später noch einmal OK drücken." +
                (log.empty() ? std::string() : "\n\n" + log.back()));
    return;
  }
  // The window closes before OnSongSaved runs, and the note about automatic changes comes last.
  close();
  if (OnSongSaved)
    OnSongSaved();
  if (!infoLines.empty())
    ShowMessage(infoLines);
}

void TSongForm::btCancelClick() { close(); }

void TSongForm::closeEvent(QCloseEvent* event) {
  // The close box cancels, as the button does: nothing is stored, the window
  // is only hidden and keeps its state until the next opening.
  event->accept();
}

bool TSongForm::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees events for every object in the application; only the list and the two order
  // fields are handled.
  switch (event->type()) {
  case QEvent::FocusIn:
    if (watched == lstVerses || watched == edOrder || watched == edMultiOrder)
      OnControlEnter(static_cast<QWidget*>(watched));
    break;
  case QEvent::KeyPress:
    if (watched == lstVerses) {
      bool handled = false;
      // A handled key is consumed before the list sees it. If the handler throws, handled stays
      // false and the list gets the key.
      Guarded([&]() { handled = lstVersesKeyDown(static_cast<QKeyEvent*>(event)); });
      return handled;
    }
    break;
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace halvyn
