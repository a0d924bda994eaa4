// The end the operating system asks for: SIGTERM at logout or shutdown,
// SIGHUP when the terminal closes, SIGINT for Ctrl+C in it. Each becomes a
// call on the event loop, where the program can end as when its window is
// closed; a signal handler itself may only write a byte.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace halvyn {

class TTerminationWatch : public QObject {
public:
  // onSignal receives the signal's number, on the thread of the event loop.
  // Only one watch at a time; the handlers go back to the defaults with it.
  // A second signal of the same kind ends the program at once, as without a
  // watch: an end that hangs can still be forced.
  explicit TTerminationWatch(std::function<void(int)> onSignal, QObject* parent = nullptr);
  ~TTerminationWatch() override;
  TTerminationWatch(const TTerminationWatch&) = delete;
  TTerminationWatch& operator=(const TTerminationWatch&) = delete;

  // Whether the handlers are in place (false when the pipe could not be made).
  bool Watching() const { return FNotifier != nullptr; }

private:
  void Arrived();

  std::function<void(int)> FOnSignal;
  QSocketNotifier* FNotifier = nullptr;
};

} // namespace halvyn
