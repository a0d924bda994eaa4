/*
 * Shows PDF documents page by page through textures. LoadTexture reads the file into a
 * TPdfDocument, sets Error for a locked, unreadable or empty document, and renders the first page
 * that succeeds into Image for the thumbnail. Ask requests pages from the document, and Collect,
 * polled from DrawPage and WaitForPage, picks them up. Upload puts each page into its own texture
 * in FPages, keeping at most MAX_PAGE_TEXTURES and dropping the least recently used one by the
 * FUse counter. Failed pages are kept in FFailed, logged once and skipped by Ask.
 */
#include "content/UPdf.h"

#include <QByteArray>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <tuple>

#include "content/UEnvironment.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "platform/PdfDocument.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn {

namespace {
// Page textures kept at most; the pages around every shown page are asked
// ahead, the least recently drawn ones go first.
constexpr size_t MAX_PAGE_TEXTURES = 8;
// Width of the first page's picture that gives the thumbnail.
constexpr int FIRST_PAGE_WIDTH = 640;
} // namespace

TPdf::TPdf() = default;
TPdf::~TPdf() = default;

// Loaded is already true once the file bytes exist, so a locked or unreadable document is not
// loaded again; its Error stays for the item to report.
void TPdf::LoadTexture() {
  TMedia::LoadTexture();
  if (!FileData)
    return;
  const auto& bytes = FileData->Data();
  FDocument = std::make_unique<TPdfDocument>(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  switch (FDocument->Status()) {
  case TPdfDocument::TStatus::Locked:
    Error = "Die PDF-Datei \"" + Name + "\" ist mit einem Kennwort geschützt; ihre Seiten werden übersprungen.";
    return;
  case TPdfDocument::TStatus::Unreadable:
    Error = "Die Datei \"" + Name + "\" ist keine lesbare PDF-Datei.";
    return;
  case TPdfDocument::TStatus::Ok:
    break;
  }
  if (FDocument->PageCount() == 0) {
    Error = "Die PDF-Datei \"" + Name + "\" hat keine Seiten.";
    return;
  }
  // The first page stands for the document: thumbnail and background.
  for (int page = 0; page < FDocument->PageCount(); ++page) {
    // Each page is tried in turn, 640 pixels wide within a box four times as tall; a failing page
    // is recorded and the loop stops at the first that renders.
    QImage image = FDocument->Render(page, FIRST_PAGE_WIDTH, FIRST_PAGE_WIDTH * 4);
    if (image.isNull()) {
      Fail(page);
      continue;
    }
    image = image.convertToFormat(QImage::Format_RGB888).rgbSwapped(); // blue-green-red bytes
    Image = TBitmap(image.width(), image.height());
    // QImage rows may be padded to four bytes, so they are copied one at a time into the tightly
    // packed bitmap.
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(Image.Pixels.data() + static_cast<size_t>(y) * image.width() * 3, image.constScanLine(y),
                  static_cast<size_t>(image.width()) * 3);
    Width = image.width();
    Height = image.height();
    // No upload here: ImagePending leaves it to a later call that has a current context.
    TextureSize = NextPow2(Max(Width, Height));
    ImagePending = true;
    break;
  }
}

int TPdf::PageCount() {
  if (!Loaded)
    LoadTexture();
  // Zero without a document, e.g. when the file is missing.
  return FDocument ? FDocument->PageCount() : 0;
}

// Gives 0 without a document or for a page with no height; the item then draws nothing.
double TPdf::PageAspect(int page) {
  if (!Loaded)
    LoadTexture();
  if (!FDocument)
    return 0;
  const QSizeF size = FDocument->PageSize(page);
  return size.height() > 0 ? size.width() / size.height() : 0;
}

void TPdf::Fail(int page) {
  // The set makes the log line appear once per page; the number in it is 1-based, like the steps.
  if (!FFailed.insert(page).second)
    return;
  Log("Seite " + std::to_string(page + 1) + " der PDF-Datei \"" + Name +
      "\" kann nicht gezeigt werden und wird übersprungen.");
}

// Nothing is asked for a page out of range, a failed page, or one whose texture was made for this
// exact box. FAsked keeps the request for Collect, holding each page and box pair once.
void TPdf::Ask(int page, int boxWidth, int boxHeight, bool urgent) {
  if (!FDocument || page < 0 || page >= FDocument->PageCount() || PageFailed(page))
    return;
  const auto have = FPages.find(page);
  if (have != FPages.end() && have->second.BoxWidth == boxWidth && have->second.BoxHeight == boxHeight)
    return;
  FAsked.insert({page, boxWidth, boxHeight});
  FDocument->Request(page, boxWidth, boxHeight, urgent);
}

// Take answers false while a page is not ready, and its request stays for a later call. A taken
// page leaves the set whether or not it rendered: a null image marks the page failed. A redraw is
// requested only when something arrived.
bool TPdf::Collect() {
  if (!FDocument)
    return false;
  bool came = false;
  for (auto it = FAsked.begin(); it != FAsked.end();) {
    const auto [page, boxWidth, boxHeight] = *it;
    QImage image;
    if (!FDocument->Take(page, boxWidth, boxHeight, image)) {
      ++it;
      continue;
    }
    it = FAsked.erase(it);
    came = true;
    if (image.isNull())
      Fail(page);
    else
      Upload(page, image, boxWidth, boxHeight);
  }
  if (came)
    RequestRedraw();
  return came;
}

void TPdf::FreePage(TPage& page) {
  // The name is deleted only when a context can be made current; the page forgets it either way.
  if (page.Texture >= 0 && TGLShareGroup::EnsureCurrent()) {
    const GLuint name = static_cast<GLuint>(page.Texture);
    glDeleteTextures(1, &name);
  }
  page.Texture = -1;
}

void TPdf::Upload(int index, const QImage& image, int boxWidth, int boxHeight) {
  // Without a current context the image is dropped; its request has already left FAsked, so a
  // later Ask asks again.
  if (!TGLShareGroup::EnsureCurrent())
    return;
  // operator[] creates the entry on first upload. A texture of another size is freed and made
  // anew, since storage is allocated only at creation.
  TPage& page = FPages[index];
  const int32_t size = NextPow2(Max(image.width(), image.height()));
  if (page.Texture >= 0 && page.TextureSize != size)
    FreePage(page);
  if (page.Texture < 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
      return;
    page.Texture = static_cast<int32_t>(name);
    page.TextureSize = size;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(page.Texture));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // ROW_LENGTH counts pixels, hence bytesPerLine / 4 for four-byte pixels, so line padding is
  // skipped. It is reset to 0 afterwards so other uploads read packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                  image.constBits());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  page.Width = image.width();
  page.Height = image.height();
  page.BoxWidth = boxWidth;
  page.BoxHeight = boxHeight;
  // The newest page gets the highest Used, so the eviction below never removes it while older
  // pages remain.
  page.Used = ++FUse;
  // Beyond the limit the least recently drawn page goes.
  while (FPages.size() > MAX_PAGE_TEXTURES) {
    auto oldest = std::min_element(FPages.begin(), FPages.end(),
                                   [](const auto& a, const auto& b) { return a.second.Used < b.second.Used; });
    FreePage(oldest->second);
    FPages.erase(oldest);
  }
}

// Collect runs first, so a page finished since the last frame is drawn now. A texture made for
// another box size is still drawn until the new one arrives.
void TPdf::DrawPage(int index, int boxWidth, int boxHeight, double x, double y, double w, double h) {
  if (!Loaded)
    LoadTexture();
  if (!FDocument || FDocument->PageCount() == 0)
    return;
  Collect();
  // The page now, then the next ones and the one before, so a step finds them.
  Ask(index, boxWidth, boxHeight, true);
  for (int ahead : {1, 2, -1, 3})
    Ask(index + ahead, boxWidth, boxHeight, false);
  const auto found = FPages.find(index);
  if (found == FPages.end() || found->second.Texture < 0)
    return; // not drawn yet: black for a moment, never a wait
  TPage& page = found->second;
  // Drawing refreshes Used, so shown pages outlive pages that were only asked ahead.
  page.Used = ++FUse;
  DrawTexturePicture(static_cast<GLuint>(page.Texture), page.TextureSize, page.Width, page.Height, x, y, w, h);
}

// Polls every 2 ms until the page has an entry for exactly this box, has failed, or time runs out;
// the calling thread blocks meanwhile.
bool TPdf::WaitForPage(int index, int boxWidth, int boxHeight, double seconds) {
  if (!Loaded)
    LoadTexture();
  if (!FDocument)
    return false;
  Ask(index, boxWidth, boxHeight, true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Collect();
    const auto found = FPages.find(index);
    if (found != FPages.end() && found->second.BoxWidth == boxWidth && found->second.BoxHeight == boxHeight)
      return true;
    if (PageFailed(index) || std::chrono::steady_clock::now() > until)
      return false;
    QThread::msleep(2);
  }
}

QImage TPdf::PageThumbnail(int page, int width, int height) {
  if (!Loaded)
    LoadTexture();
  if (!FDocument || page < 0 || page >= FDocument->PageCount())
    return {};
  const auto found = FThumbnails.find(page);
  // A cached picture is reused when it fits the box and touches one of its sides. Otherwise the
  // page is rendered again at once, and the result is cached even when it is null.
  if (found != FThumbnails.end() && found->second.width() <= width && found->second.height() <= height &&
      (found->second.width() == width || found->second.height() == height))
    return found->second;
  QImage image = FDocument->Render(page, width, height);
  if (image.isNull())
    Fail(page);
  FThumbnails[page] = image;
  return image;
}

void TPdf::Dispose() {
  // The document goes first, then the page textures, then the base's texture and thumbnail.
  FDocument.reset(); // waits for the page being drawn
  for (auto& [index, page] : FPages)
    FreePage(page);
  FPages.clear();
  TTextureMedia::Dispose();
}

} // namespace halvyn
