#include "platform/PdfDocument.h"

#include <QPainter>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace halvyn {

namespace {

void Quiet(const QString&, const QVariant&) {}

std::unique_ptr<Poppler::Document> Read(const QByteArray& bytes) {
  // Damaged files are handled here; Poppler's complaints would only fill the terminal.
  static std::once_flag once;
  std::call_once(once, [] { Poppler::setDebugErrorFunction(&Quiet, QVariant()); });
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
  if (document) {
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setRenderHint(Poppler::Document::TextHinting, true);
  }
  return document;
}

// Pages larger than this in pixels are not drawn: a page size from a broken
// file must not make us allocate gigabytes.
constexpr int MAX_SIDE = 8192;

QImage RenderPage(Poppler::Document& document, int page, int width, int height) {
  if (page < 0 || page >= document.numPages() || width <= 0 || height <= 0)
    return {};
  std::unique_ptr<Poppler::Page> p(document.page(page));
  if (!p)
    return {};
  const QSizeF points = p->pageSizeF();
  if (!(points.width() > 0) || !(points.height() > 0))
    return {};
  const double scale = std::min(width / points.width(), height / points.height());
  const int w = std::max(1, static_cast<int>(std::floor(points.width() * scale)));
  const int h = std::max(1, static_cast<int>(std::floor(points.height() * scale)));
  if (w > MAX_SIDE || h > MAX_SIDE)
    return {};
  const double dpi = 72.0 * scale;
  QImage image = p->renderToImage(dpi, dpi, 0, 0, w, h);
  if (image.isNull())
    return {};
  if (image.format() != QImage::Format_RGB32) {
    // Transparent parts of a page lie on white paper.
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
      QPainter painter(&paper);
      painter.drawImage(0, 0, image);
    }
    image = std::move(paper);
  }
  return image;
}

} // namespace

TPdfDocument::TPdfDocument(QByteArray bytes) : FBytes(std::move(bytes)) {
  FDocument = Read(FBytes);
  if (!FDocument) {
    FStatus = TStatus::Unreadable;
    return;
  }
  if (FDocument->isLocked()) {
    FStatus = TStatus::Locked;
    return;
  }
  FStatus = TStatus::Ok;
  FPageCount = std::max(0, FDocument->numPages());
  FWorker = std::thread([this] { Work(); });
}

TPdfDocument::~TPdfDocument() {
  {
    std::lock_guard lock(FLock);
    FQuit = true;
    FQueue.clear();
  }
  FWake.notify_all();
  if (FWorker.joinable())
    FWorker.join();
}

QSizeF TPdfDocument::PageSize(int page) const {
  if (FStatus != TStatus::Ok || page < 0 || page >= FPageCount)
    return {};
  std::unique_ptr<Poppler::Page> p(FDocument->page(page));
  return p ? p->pageSizeF() : QSizeF();
}

QSize TPdfDocument::FittedSize(int page, int width, int height) const {
  const QSizeF points = PageSize(page);
  if (!(points.width() > 0) || !(points.height() > 0) || width <= 0 || height <= 0)
    return {};
  const double scale = std::min(width / points.width(), height / points.height());
  return {std::max(1, static_cast<int>(std::floor(points.width() * scale))),
          std::max(1, static_cast<int>(std::floor(points.height() * scale)))};
}

QImage TPdfDocument::Render(int page, int width, int height) const {
  if (FStatus != TStatus::Ok)
    return {};
  return RenderPage(*FDocument, page, width, height);
}

void TPdfDocument::Request(int page, int width, int height, bool urgent) {
  if (FStatus != TStatus::Ok || page < 0 || page >= FPageCount)
    return;
  const TKey key{page, width, height};
  {
    std::lock_guard lock(FLock);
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
  FWake.notify_one();
}

bool TPdfDocument::Take(int page, int width, int height, QImage& image) {
  std::lock_guard lock(FLock);
  const auto done = FDone.find(TKey{page, width, height});
  if (done == FDone.end())
    return false;
  image = std::move(done->second);
  FDone.erase(done);
  return true;
}

void TPdfDocument::CancelRequests() {
  std::lock_guard lock(FLock);
  FQueue.clear();
}

void TPdfDocument::Work() {
  std::unique_ptr<Poppler::Document> document = Read(FBytes);
  for (;;) {
    TKey key;
    {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [this] { return FQuit || !FQueue.empty(); });
      if (FQuit)
        return;
      key = FQueue.front();
      FQueue.pop_front();
      FBusy = key;
    }
    QImage image;
    if (document) {
      try {
        image = RenderPage(*document, std::get<0>(key), std::get<1>(key), std::get<2>(key));
      } catch (...) {
        image = QImage(); // a page that throws counts as broken
      }
    }
    std::lock_guard lock(FLock);
    FBusy = TKey{-1, 0, 0};
    FDone[key] = std::move(image);
  }
}

} // namespace halvyn
