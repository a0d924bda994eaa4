/*
 * Builds the media picker tool window and keeps its tile list in step with the search box and the
 * tile size slider. Searches go through RefreshList, which asks the database for the media rows
 * and hands them to the list. Tiles load their media lazily through MediaTileMedium. A drag from
 * the list first puts a medium loaded from the database into the application selection, and then
 * the list starts the selection drag. Each show made by code clears the search and refills the
 * list.
 */
#include "ui/FrmSelectMedia.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UMedia.h"
#include "platform/Dialogs.h"
#include "ui/Icons.h"
#include "ui/LibraryList.h"
#include "ui/Tiles.h"

namespace halvyn {

TTextureMedia* MediaTileMedium(TLibraryList& list, int row) {
  TDBRef* ref = list.Ref(row);
  if (!ref)
    return nullptr;
  // A loaded medium stays on the reference, so later paints skip the database. A failed load
  // leaves no target, and it is tried again on the next paint.
  if (!ref->Target() && System && System->Database) {
    try {
      ref->SetTarget(TMedia::Load(*System->Database, ref->GUID));
    } catch (const std::exception&) {
      // A row of another kind under that GUID draws as a tile without picture.
    }
  }
  return ref->As<TTextureMedia>();
}

TSelectMediaForm::TSelectMediaForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("SelectMediaForm");
  setWindowTitle("Medien auswählen");
  setAccessibleName("Medien auswählen");
  resize(406, 399);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(0);

  barSearch = new QToolBar(this);
  barSearch->setObjectName("barSearch");
  barSearch->setAccessibleName("barSearch");
  barSearch->setFixedHeight(24);
  barSearch->setIconSize(QSize(16, 16));
  layout->addWidget(barSearch);

  bSearchOpt = new QToolButton(barSearch);
  bSearchOpt->setObjectName("bSearchOpt");
  bSearchOpt->setIcon(HalvynIcon(0));
  bSearchOpt->setToolTip("Suchkriterien festlegen");
  bSearchOpt->setAccessibleName("Suchkriterien festlegen");
  bSearchOpt->setPopupMode(QToolButton::MenuButtonPopup);
  bSearchOpt->setMenu(new QMenu(bSearchOpt));
  barSearch->addWidget(bSearchOpt);

  auto* gap = new QWidget(barSearch);
  gap->setFixedWidth(5);
  barSearch->addWidget(gap);

  edSearch = new QLineEdit(barSearch);
  edSearch->setObjectName("edSearch");
  edSearch->setAccessibleName("edSearch");
  edSearch->setFixedWidth(140);
  barSearch->addWidget(edSearch);

  tbThumbsize = new QSlider(Qt::Horizontal, barSearch);
  tbThumbsize->setObjectName("tbThumbsize");
  tbThumbsize->setAccessibleName("tbThumbsize");
  tbThumbsize->setRange(2, 6);
  tbThumbsize->setValue(3);
  tbThumbsize->setPageStep(1);
  tbThumbsize->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  barSearch->addWidget(tbThumbsize);

  MediaList = new TLibraryList(this);
  MediaList->setObjectName("MediaList");
  MediaList->setAccessibleName("MediaList");
  MediaList->SetFilter(Filters::Media);
  MediaList->setFrameShape(QFrame::NoFrame);
  MediaList->setStyleSheet("QListWidget { background: white; }");
  MediaList->setSelectionMode(QAbstractItemView::SingleSelection);
  MediaList->setDragEnabled(true);
  MediaList->setDragDropMode(QAbstractItemView::DragOnly);
  MediaList->setItemDelegate(new TMediaTileDelegate(MediaList));
  MediaList->OnDragStart = [this] { MediaListStartDrag(); };
  layout->addWidget(MediaList);
  // Applied once here with the slider's starting value 3, because no valueChanged signal has fired
  // yet.
  ThemeThumbsizeChange(MediaList, tbThumbsize->value());

  connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
  connect(edSearch, &QLineEdit::editingFinished, this, [this] { edSearchEditingDone(); });
  connect(tbThumbsize, &QSlider::valueChanged, this, [this] { tbThumbsizeChange(); });
  // Installed on the whole application, so eventFilter sees the list viewport's resizes among
  // every other event; the destructor removes it again.
  qApp->installEventFilter(this);
}

TSelectMediaForm::~TSelectMediaForm() {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
  // The cached media go with the entries, before the system that made them.
  MediaList->FillList({});
}

void TSelectMediaForm::RefreshList(const std::string& search) {
  if (!System)
    return;
  // Set before the fill, so the list holds the search text that produced its entries.
  MediaList->SearchText = search;
  MediaList->FillList(System->Database->Search(search, MediaList->Filter(), System->SearchTags));
}

void TSelectMediaForm::edSearchChange() {
  // Typing refreshes only when the system asks for search while typing; otherwise the search waits
  // for edSearchEditingDone.
  if (System && System->SearchWhileTyping)
    RefreshList(edSearch->text().toStdString());
}

void TSelectMediaForm::edSearchEditingDone() { RefreshList(edSearch->text().toStdString()); }

void TSelectMediaForm::tbThumbsizeChange() { ThemeThumbsizeChange(MediaList, tbThumbsize->value()); }

void TSelectMediaForm::MediaListStartDrag() {
  // The selection is cleared first, so an unloadable medium leaves it empty;
  // TLibraryList::startDrag starts the drag afterwards either way.
  Selection().Clear(false);
  const int row = MediaList->FocusedRow();
  TDBRef* ref = MediaList->Ref(row);
  if (!ref || !System)
    return;
  try {
    // The medium is loaded from the database by its GUID here, rather than taken from the row's
    // target.
    if (TMedia* medium = TMedia::Load(*System->Database, ref->GUID))
      Selection().Add(medium);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TSelectMediaForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows raised by the window system, such as restoring, keep the list as it is. Only a show from
  // code moves the window to the cursor and refills the list.
  if (event->spontaneous())
    return;
  move(QCursor::pos());
  {
    // The blocker stops the clear from firing textChanged and causing a second refresh.
    const QSignalBlocker quiet(edSearch);
    edSearch->clear();
  }
  RefreshList("");
  tbThumbsizeChange();
}

void TSelectMediaForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange)
    return;
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
    // The picker is never minimised or maximised: it goes away instead. Later,
    // as a maximising show makes the window visible after changing its state.
    QTimer::singleShot(0, this, [this] {
      // The state is reset before hiding, so the next show opens in the normal state.
      setWindowState(Qt::WindowNoState);
      hide();
    });
  }
}

bool TSelectMediaForm::eventFilter(QObject* watched, QEvent* event) {
  // Any resize of the list's visible area fits the tiles again to the current slider value.
  if (watched == MediaList->viewport() && event->type() == QEvent::Resize)
    tbThumbsizeChange();
  return QWidget::eventFilter(watched, event);
}

} // namespace halvyn
