#include "platform/qt/Termination.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvyn {
namespace {

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};
int Pipe[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

void Handler(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(Pipe[0], &byte, 1);
  errno = saved;
}

} // namespace

TTerminationWatch::TTerminationWatch(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal)) {
  if (Pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pipe) != 0)
    return;
  // The handler never blocks: a full pipe already holds a signal to handle.
  ::fcntl(Pipe[0], F_SETFL, ::fcntl(Pipe[0], F_GETFL) | O_NONBLOCK);
  FNotifier = new QSocketNotifier(Pipe[1], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { Arrived(); });
  struct sigaction action {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the next signal of the kind has its default effect.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : Watched)
    ::sigaction(signal, &action, nullptr);
}

TTerminationWatch::~TTerminationWatch() {
  if (!FNotifier)
    return;
  for (int signal : Watched)
    ::signal(signal, SIG_DFL);
  delete FNotifier;
  FNotifier = nullptr;
  ::close(Pipe[0]);
  ::close(Pipe[1]);
  Pipe[0] = Pipe[1] = -1;
}

void TTerminationWatch::Arrived() {
  char byte = 0;
  if (::read(Pipe[1], &byte, 1) != 1)
    return;
  if (FOnSignal)
    FOnSignal(static_cast<unsigned char>(byte));
}

} // namespace halvyn
