// The PDF module: pages of a PDF document drawn by Poppler.
#include "platform/Modules.h"
#include "platform/PdfModule.h"

#include <QPainter>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace halvyn::pdf {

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

namespace {

class TPopplerDocument final : public IDocument {
public:
  explicit TPopplerDocument(std::unique_ptr<Poppler::Document> document) : FDocument(std::move(document)) {}
  bool Locked() const override { return FDocument->isLocked(); }
  int PageCount() const override { return std::max(0, FDocument->numPages()); }
  QSizeF PageSize(int page) const override {
    if (page < 0 || page >= FDocument->numPages())
      return {};
    std::unique_ptr<Poppler::Page> p(FDocument->page(page));
    return p ? p->pageSizeF() : QSizeF();
  }
  QImage Render(int page, int width, int height) const override { return RenderPage(*FDocument, page, width, height); }

private:
  std::unique_ptr<Poppler::Document> FDocument;
};

std::unique_ptr<IDocument> ReadDocument(const QByteArray& bytes) {
  auto document = Read(bytes);
  return document ? std::make_unique<TPopplerDocument>(std::move(document)) : nullptr;
}

} // namespace
} // namespace halvyn::pdf

HALVYN_MODULE_ENTRY {
  static const halvyn::pdf::TModule table{&halvyn::pdf::ReadDocument};
  return &table;
}
