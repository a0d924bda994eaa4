/*
 * Supports the media tab with three helpers: an event filter that accepts drops of local files on
 * a widget, a replaceable multi-file open dialog, and the live area's video controls. The filter
 * hands the dropped paths to its callback only after the drop has returned. TVideoControls asks
 * its live function for the view on every use, takes the playback of that view's current control,
 * and mirrors it into a button, a slider, a time label and a loop box. It refreshes every 200 ms
 * and right after each operator action. The slider counts tenths of a second, so every seek
 * divides its value by 10.
 */
#include "ui/MediaTab.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cmath>

#include "app/UViewControl.h"
#include "content/UMediaItem.h"
#include "content/UVideoPlayback.h"

namespace halvyn {

namespace {

// Keeps only local-file URLs; null MIME data or data without URLs gives an empty list, which the
// filter reads as a drag that is not its business.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls())
    return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      files << url.toLocalFile();
  return files;
}

QString Clock(double seconds) {
  // The negated test also catches NaN, which a plain seconds < 0 would let through.
  if (!(seconds >= 0))
    seconds = 0;
  const int whole = static_cast<int>(std::floor(seconds));
  // Minutes are not capped at 60: 3725.9 seconds floors to 3725 and shows as "62:05".
  return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

} // namespace

TFileDropFilter::TFileDropFilter(QWidget* target, std::function<void(const QStringList&)> onFiles)
    : QObject(target), FOnFiles(std::move(onFiles)) {
  // As a child of the target, the filter lives exactly as long as that widget.
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

bool TFileDropFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
    auto* drag = static_cast<QDragMoveEvent*>(event);
    // Returning false leaves drags without local files, such as drags between the program's own
    // lists, to the widget's own handlers.
    if (LocalFiles(drag->mimeData()).isEmpty())
      return false;
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    return true;
  }
  case QEvent::Drop: {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = LocalFiles(drop->mimeData());
    if (files.isEmpty())
      return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // The drag's source waits until the drop returns: take the files after it.
    QTimer::singleShot(0, this, [this, files] {
      // The filter is the timer's context object, so if it is destroyed before the event loop
      // runs, the queued call is dropped.
      if (FOnFiles)
        FOnFiles(files);
    });
    return true;
  }
  default:
    // Every other event goes to the base filter, which lets it pass on.
    return QObject::eventFilter(watched, event);
  }
}

std::function<QStringList(QWidget* parent)>& MediaFileChooser() {
  // Static, so a replacement assigned through the returned reference stays in force until it is
  // assigned back.
  static std::function<QStringList(QWidget*)> chooser = [](QWidget* parent) {
    return QFileDialog::getOpenFileNames(
        parent, "Medien importieren", QString(),
        "Medien (*.png *.jpg *.jpeg *.bmp *.mp4 *.m4v *.mov *.mkv *.webm *.avi *.wmv *.flv *.mpg *.mpeg *.pdf "
        "*.PNG *.JPG *.JPEG *.BMP *.MP4 *.MOV *.AVI *.WMV *.MPG *.PDF);;Bilder (*.png *.jpg *.jpeg *.bmp);;"
        "Videos (*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.wmv *.flv *.mpg *.mpeg);;PDF-Dokumente (*.pdf);;"
        "Alle Dateien (*)");
  };
  return chooser;
}

TVideoControls::TVideoControls(std::function<TViewControl*()> live, QWidget* parent)
    : QWidget(parent), FLive(std::move(live)) {
  setObjectName("pnVideoControls");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 0);
  bVideoPlay = new QToolButton(this);
  bVideoPlay->setObjectName("bVideoPlay");
  bVideoPlay->setText("Abspielen");
  bVideoPlay->setToolTip("Video abspielen / anhalten");
  bVideoPlay->setAccessibleName("Video abspielen / anhalten");
  tbVideoPosition = new QSlider(Qt::Horizontal, this);
  tbVideoPosition->setObjectName("tbVideoPosition");
  tbVideoPosition->setToolTip("Position im Video");
  tbVideoPosition->setAccessibleName("Position im Video");
  // The slider stays empty until Refresh finds a video.
  tbVideoPosition->setRange(0, 0);
  tbVideoPosition->setMinimumWidth(120);
  lbVideoTime = new QLabel("0:00 / 0:00", this);
  lbVideoTime->setObjectName("lbVideoTime");
  lbVideoTime->setAccessibleName("Zeit im Video");
  cbVideoLoop = new QCheckBox("Wiederholen", this);
  cbVideoLoop->setObjectName("cbVideoLoop");
  cbVideoLoop->setToolTip("Das Video am Ende von vorn abspielen");
  cbVideoLoop->setAccessibleName("Wiederholen");
  layout->addWidget(bVideoPlay);
  layout->addWidget(tbVideoPosition, 1);
  layout->addWidget(lbVideoTime);
  layout->addWidget(cbVideoLoop);

  connect(bVideoPlay, &QToolButton::clicked, this, [this] {
    // Refreshing right away changes the button text now instead of at the next tick.
    if (TVideoPlayback* playback = Playback())
      playback->SetPlaying(!playback->IsPlaying());
    Refresh();
  });
  // While the slider is held, FDragging keeps Refresh from overwriting the dragged value; the seek
  // happens only on release.
  connect(tbVideoPosition, &QSlider::sliderPressed, this, [this] { FDragging = true; });
  connect(tbVideoPosition, &QSlider::sliderReleased, this, [this] {
    FDragging = false;
    if (TVideoPlayback* playback = Playback())
      playback->Seek(tbVideoPosition->value() / 10.0);
    Refresh();
  });
  // A click on the groove or a key moves the slider without dragging it.
  connect(tbVideoPosition, &QSlider::actionTriggered, this, [this](int action) {
    // SliderMove is the drag itself, which is handled on release; steps from clicks and keys
    // continue below.
    if (action == QAbstractSlider::SliderMove)
      return;
    // When actionTriggered fires, the new value has not yet been applied, so the seek waits for
    // the event loop and reads the value after the action.
    QTimer::singleShot(0, this, [this] {
      if (TVideoPlayback* playback = Playback())
        playback->Seek(tbVideoPosition->value() / 10.0);
      Refresh();
    });
  });
  connect(cbVideoLoop, &QCheckBox::toggled, this, [this](bool on) {
    // The choice goes both to the live entry's media item and to the running playback, each only
    // when it exists.
    TViewControl* view = FLive ? FLive() : nullptr;
    TItemControl* control = view ? view->Current() : nullptr;
    if (auto* item = control ? dynamic_cast<TMediaItem*>(control->GetItem()) : nullptr)
      item->Loop = on;
    if (TVideoPlayback* playback = Playback())
      playback->Loop = on;
  });
  FTimer = new QTimer(this);
  FTimer->setInterval(200);
  connect(FTimer, &QTimer::timeout, this, &TVideoControls::Refresh);
  FTimer->start();
  Refresh();
}

TVideoPlayback* TVideoControls::Playback() const {
  TViewControl* view = FLive ? FLive() : nullptr;
  // Without a live function or a live view there is no playback.
  return view ? PlaybackOf(view->Current(), false) : nullptr;
}

void TVideoControls::Refresh() {
  TVideoPlayback* playback = Playback();
  // A playback that reports an error counts as no video: the controls are disabled and reset.
  const bool video = playback && playback->Error.empty();
  for (QWidget* w : {static_cast<QWidget*>(bVideoPlay), static_cast<QWidget*>(tbVideoPosition),
                     static_cast<QWidget*>(cbVideoLoop)})
    w->setEnabled(video);
  if (!video) {
    tbVideoPosition->setRange(0, 0);
    lbVideoTime->setText("0:00 / 0:00");
    return;
  }
  bVideoPlay->setText(playback->IsPlaying() ? "Anhalten" : "Abspielen");
  const double now = playback->CurrentTime();
  // The range is in tenths: a duration of 95.4 s gives 0 to 954.
  tbVideoPosition->setRange(0, static_cast<int>(playback->Duration * 10));
  if (!FDragging)
    tbVideoPosition->setValue(static_cast<int>(now * 10));
  lbVideoTime->setText(Clock(now) + " / " + Clock(playback->Duration));
  // Blocking toggled keeps this programmatic check from running the handler, which would write the
  // value back.
  const QSignalBlocker quiet(cbVideoLoop);
  cbVideoLoop->setChecked(playback->Loop);
}

} // namespace halvyn
