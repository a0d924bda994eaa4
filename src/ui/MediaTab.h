// The widgets of the media tab and of media in the live area, beside the
// main window so that it only wires them: dropping files on the media list,
// the file dialog of "Medien importieren", and the live area's controls of a
// video (play and pause, position, repeat).
#pragma once

#include <QObject>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace halvyn {

class TViewControl;
class TVideoPlayback;

// Takes drops of files (from a file manager) on a widget and hands their
// local paths on; other drops pass by.
class TFileDropFilter : public QObject {
  Q_OBJECT
public:
  TFileDropFilter(QWidget* target, std::function<void(const QStringList&)> onFiles);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<void(const QStringList&)> FOnFiles;
};

// The file dialog of "Medien importieren" (several files); tests replace it.
std::function<QStringList(QWidget* parent)>& MediaFileChooser();

// The live area's video controls: "Video abspielen / anhalten" (bVideoPlay),
// the position (tbVideoPosition, seeks while dragged), the time, and
// "Wiederholen" (cbVideoLoop, the shown entry's loop choice). They follow
// the live view's video and are disabled while it shows none.
class TVideoControls : public QWidget {
  Q_OBJECT
public:
  // live answers the live view (or nullptr while there is no system).
  TVideoControls(std::function<TViewControl*()> live, QWidget* parent = nullptr);
  // Reads the live view's video into the controls (also every 200 ms).
  void Refresh();

  QToolButton* bVideoPlay;
  QSlider* tbVideoPosition;
  QLabel* lbVideoTime;
  QCheckBox* cbVideoLoop;

private:
  TVideoPlayback* Playback() const;
  std::function<TViewControl*()> FLive;
  QTimer* FTimer;
  bool FDragging = false;
};

} // namespace halvyn
