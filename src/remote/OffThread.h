// Runs a costly computation (a password's key derivation) on a thread of its
// own while the calling user interface thread waits without freezing: it
// keeps serving timers, posted events and network events, so the frame loop
// goes on drawing the output, but no user input is handled meanwhile (the
// operator cannot close or reconfigure anything under the caller). Network
// handlers may run inside the wait; the caller must expect its client to be
// gone afterwards. Objects deleted later inside the wait survive it.
// Without an application object (tests, tools) the work runs in place.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace halvyn {

template <class T> T WaitOffThread(const std::function<T()>& work) {
  if (!QCoreApplication::instance())
    return work();
  QEventLoop loop;
  T result{};
  std::thread worker([&] {
    result = work();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

} // namespace halvyn
