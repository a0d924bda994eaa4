// PDF pages as pictures, drawn by Poppler (in the PDF module, see Modules.h;
// without it every document is Unreadable). A document is read from bytes in
// memory; the page count and page sizes are known at once, and pages are
// drawn either now (Render) or on a worker thread of the document's own
// (Request, then Take), so that the user interface never waits for a page.
//
// Contract:
// - The worker reads its own copy of the document: Poppler objects are never
//   shared between threads. Destroying the document waits for the page being
//   drawn (if any) and drops the rest of the queue.
// - Pages are numbered from 0. A page is drawn to fit a box of width x height
//   pixels keeping its proportions: the picture is as wide or as high as the
//   box and never larger. Pictures are QImage::Format_RGB32 (blue, green,
//   red, unused in memory order), paper white.
// - A page that cannot be drawn gives a null picture and counts as failed.
// - Everything but the worker runs on one thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

namespace halvyn {

namespace pdf {
class IDocument;
struct TModule;
} // namespace pdf

class TPdfDocument {
public:
  enum class TStatus { Ok, Unreadable, Locked };

  explicit TPdfDocument(QByteArray bytes);
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  TStatus Status() const { return FStatus; }
  int PageCount() const { return FPageCount; }
  // In points (1/72 inch); empty outside the document.
  QSizeF PageSize(int page) const;
  // The pixel size of the page fitted into the box.
  QSize FittedSize(int page, int width, int height) const;

  // Draws the page now on this thread (null when it cannot).
  QImage Render(int page, int width, int height) const;

  // Asks the worker for the page fitted into the box; a request already
  // queued or done is not repeated. Urgent requests go to the front.
  void Request(int page, int width, int height, bool urgent = false);
  // Takes a finished request: true when it is done; image is then the
  // picture or null when the page failed. A taken result is forgotten.
  bool Take(int page, int width, int height, QImage& image);
  // Drops queued requests that have not started.
  void CancelRequests();

private:
  using TKey = std::tuple<int, int, int>; // page, box width, box height
  void Work();

  QByteArray FBytes;
  const pdf::TModule* FModule = nullptr;
  std::unique_ptr<pdf::IDocument> FDocument; // this thread's
  TStatus FStatus = TStatus::Unreadable;
  int FPageCount = 0;

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TKey> FQueue;
  std::map<TKey, QImage> FDone;
  TKey FBusy{-1, 0, 0};
  bool FQuit = false;
  std::thread FWorker;
};

} // namespace halvyn
