// A PDF document's page queue and worker; Poppler itself is in the PDF
// module (see Modules.h), loaded with the first document.
#include "platform/PdfDocument.h"

#include "platform/Modules.h"
#include "platform/PdfModule.h"

#include <algorithm>
#include <cmath>

namespace halvyn {

// A missing module, bytes the module cannot read or a locked document set the status and return
// before a worker is started.
TPdfDocument::TPdfDocument(QByteArray bytes) : FBytes(std::move(bytes)) {
  FModule = Module<pdf::TModule>("pdf");
  if (FModule)
    FDocument = FModule->Read(FBytes);
  if (!FDocument) {
    FStatus = TStatus::Unreadable;
    return;
  }
  if (FDocument->Locked()) {
    FStatus = TStatus::Locked;
    return;
  }
  FStatus = TStatus::Ok;
  FPageCount = FDocument->PageCount();
  // The worker is started last, after every field it reads has been set.
  FWorker = std::thread([this] { Work(); });
}

TPdfDocument::~TPdfDocument() {
  {
    std::lock_guard lock(FLock);
    // Quit is set and the queue cleared under the lock, so the worker's wait sees both; a page
    // being drawn still finishes before join returns.
    FQuit = true;
    FQueue.clear();
  }
  FWake.notify_all();
  // Documents that were not Ok never started a worker.
  if (FWorker.joinable())
    FWorker.join();
}

QSizeF TPdfDocument::PageSize(int page) const {
  if (FStatus != TStatus::Ok || page < 0 || page >= FPageCount)
    return {};
  return FDocument->PageSize(page);
}

QSize TPdfDocument::FittedSize(int page, int width, int height) const {
  const QSizeF points = PageSize(page);
  // The negated comparisons also reject NaN sizes.
  if (!(points.width() > 0) || !(points.height() > 0) || width <= 0 || height <= 0)
    return {};
  // A 600 x 800 page in a 300 x 300 box gives scale min(0.5, 0.375) = 0.375, so 225 x 300 pixels;
  // max keeps a very thin page at least 1 pixel wide.
  const double scale = std::min(width / points.width(), height / points.height());
  return {std::max(1, static_cast<int>(std::floor(points.width() * scale))),
          std::max(1, static_cast<int>(std::floor(points.height() * scale)))};
}

QImage TPdfDocument::Render(int page, int width, int height) const {
  if (FStatus != TStatus::Ok)
    return {};
  return FDocument->Render(page, width, height);
}

void TPdfDocument::Request(int page, int width, int height, bool urgent) {
  if (FStatus != TStatus::Ok || page < 0 || page >= FPageCount)
    return;
  const TKey key{page, width, height};
  {
    std::lock_guard lock(FLock);
    // Done and in-progress keys are not queued again; a queued key is only moved, to the front,
    // when the new request is urgent.
    if (FDone.count(key) || FBusy == key)
      return;
    const auto queued = std::find(FQueue.begin(), FQueue.end(), key);
    if (queued != FQueue.end()) {
      if (!urgent)
        return;
      FQueue.erase(queued);
    }
    if (urgent)
      FQueue.push_front(key);
    else
      FQueue.push_back(key);
  }
  // The worker is woken after the lock is released, so it can take the lock at once.
  FWake.notify_one();
}

bool TPdfDocument::Take(int page, int width, int height, QImage& image) {
  std::lock_guard lock(FLock);
  const auto done = FDone.find(TKey{page, width, height});
  if (done == FDone.end())
    return false;
  // The result is moved out and erased, so a second Take fails until the page is requested and
  // drawn again.
  image = std::move(done->second);
  FDone.erase(done);
  return true;
}

void TPdfDocument::CancelRequests() {
  std::lock_guard lock(FLock);
  // The page being drawn and finished results are kept.
  FQueue.clear();
}

void TPdfDocument::Work() {
  // The worker reads its own copy from the shared bytes; if that fails, every request finishes
  // with a null picture.
  std::unique_ptr<pdf::IDocument> document = FModule->Read(FBytes);
  for (;;) {
    TKey key;
    {
      std::unique_lock lock(FLock);
      // The predicate guards against spurious wakeups; quitting is tested first, so remaining work
      // is dropped.
      FWake.wait(lock, [this] { return FQuit || !FQueue.empty(); });
      if (FQuit)
        return;
      key = FQueue.front();
      FQueue.pop_front();
      // Marking the key busy under the same lock keeps Request from queuing the page being drawn.
      FBusy = key;
    }
    // Drawing happens without the lock, so Request and Take never wait for a page.
    QImage image;
    if (document) {
      try {
        image = document->Render(std::get<0>(key), std::get<1>(key), std::get<2>(key));
      } catch (...) {
        image = QImage(); // a page that throws counts as broken
      }
    }
    std::lock_guard lock(FLock);
    // Clearing busy and storing the result in one locked step means a concurrent Request sees the
    // key as either busy or done.
    FBusy = TKey{-1, 0, 0};
    FDone[key] = std::move(image);
  }
}

} // namespace halvyn
