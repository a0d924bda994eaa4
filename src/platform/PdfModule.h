// What the PDF module (halvyn-pdf.so, over Poppler) gives TPdfDocument: one
// document read from bytes. A document is used by one thread; the worker
// reads a document of its own.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <memory>

namespace halvyn::pdf {

class IDocument {
public:
  virtual ~IDocument() = default;
  virtual bool Locked() const = 0;
  virtual int PageCount() const = 0;
  // In points; empty for a page outside the document.
  virtual QSizeF PageSize(int page) const = 0;
  // The page fitted into the box, Format_RGB32 on white; null when it cannot be drawn.
  virtual QImage Render(int page, int width, int height) const = 0;
};

struct TModule {
  // nullptr when the bytes are no PDF Poppler reads.
  std::unique_ptr<IDocument> (*Read)(const QByteArray& bytes);
};

} // namespace halvyn::pdf
