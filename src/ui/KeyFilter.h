// The windows' side of the key router: one application-wide event filter that
// sees every key press of the program's windows once, at the control that
// gets it first, tells the router whether text is being typed there and
// whether something else (a popup, a dialog, a combo box, an editor) has the
// key, and keeps the router's keys from the control when the router took them.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

#include "app/UKeyRouter.h"

class QWidget;
class QWindow;
class QKeyEvent;

namespace halvyn {

class TKeyFilter : public QObject {
  Q_OBJECT
public:
  // Installs itself on the application; sink is where the strokes go.
  explicit TKeyFilter(std::function<bool(const TKeyStroke&)> sink, QObject* parent = nullptr);
  ~TKeyFilter() override;

  // A window whose keys go to the router. In a text window (the song editor)
  // every key counts as typed text: only the page keys and F10/F11 act there.
  void AddWindow(QWidget* window, bool textWindow = false);
  // A drawing window of its own (the output window); drawing areas embedded
  // in a registered window belong to it already.
  void AddWindow(QWindow* window);

  std::function<bool(const TKeyStroke&)> Sink;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool Registered(QObject* watched, bool& textWindow) const;
  bool Route(QObject* watched, QKeyEvent* key);

  std::vector<std::pair<QPointer<QWidget>, bool>> FWindows;
  std::vector<QPointer<QWindow>> FDrawingWindows;
  // The press seen last and where: the same press passing up through the
  // parents of the control that ignored it is not a new stroke.
  const QEvent* FLastEvent = nullptr;
  ulong FLastTime = 0;
  int FLastKey = 0;
  QPointer<QObject> FLastReceiver;
};

} // namespace halvyn
