// A PDF file as a medium of the library: a presentation whose pages are the
// steps of a service item (UMediaItem). Like a picture, its Name is its file
// name in the media folder and its thumbnail (of the first page) is stored.
//
// Stored form (Kind "TPdf"), the same as a picture's:
//   Tags = the medium's tags; blob: Boolean thumbnail flag, then the
//   thumbnail as one whole BMP file.
//
// Pages for the output are drawn at the output's size by the document's
// worker thread and kept as textures, the page shown and those around it, so
// that a step finds its page ready. A page that cannot be drawn is reported
// once in the log and skipped by stepping.
#pragma once

#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "content/UMedia.h"

namespace halvyn {

class TPdfDocument;

class TPdf : public TTextureMedia {
public:
  TPdf();
  // Reads the file, opens the document and draws the first page into Image
  // (for the thumbnail, and as a background should a design take it).
  // A missing file leaves it not Loaded; an unreadable or locked document
  // is Loaded without pages and says why in Error (the item that shows it
  // reports that once).
  void LoadTexture() override;
  void Dispose() override;
  std::string ClassName() const override { return "TPdf"; }

  // Pages of the document (0 before it is opened or when it cannot be).
  int PageCount();
  // Whether page (0-based) is known to fail.
  bool PageFailed(int page) const { return FFailed.count(page) != 0; }
  // German text for the info box when the document cannot be shown at all.
  std::string Error;

  // Draws the page fitted into the rectangle of the item square (the caller
  // has already fitted the rectangle to the page's proportions). The page is
  // wanted at boxWidth x boxHeight pixels; until that picture is ready an
  // older picture of the page is drawn, or nothing. Asks for the pages
  // around it ahead. Needs the current context.
  void DrawPage(int page, int boxWidth, int boxHeight, double x, double y, double w, double h);
  // Width/height of the page; 0 when unknown.
  double PageAspect(int page);
  // A small picture of the page for the step list (drawn on first request,
  // then kept); null when the page cannot be drawn.
  QImage PageThumbnail(int page, int width, int height);
  // Takes every page picture the worker has finished into its texture.
  // Answers whether a picture came.
  bool Collect();
  // Waits (tests, benchmarks) until the page is ready at that size or the
  // seconds have passed; answers whether it is ready.
  bool WaitForPage(int page, int boxWidth, int boxHeight, double seconds);
  // The document's worker, or nullptr.
  TPdfDocument* Document() const { return FDocument.get(); }

protected:
  ~TPdf() override;

private:
  struct TPage {
    int32_t Texture = -1;
    int32_t TextureSize = 0;
    int32_t Width = 0, Height = 0;       // pixels of the picture in the texture
    int32_t BoxWidth = 0, BoxHeight = 0; // the box it was drawn for
    uint64_t Used = 0;                   // for dropping the least recently used
  };
  void Ask(int page, int boxWidth, int boxHeight, bool urgent);
  void Fail(int page);
  void Upload(int page, const QImage& image, int boxWidth, int boxHeight);
  void FreePage(TPage& page);

  std::unique_ptr<TPdfDocument> FDocument;
  std::map<int, TPage> FPages;
  std::map<int, QImage> FThumbnails;
  std::set<int> FFailed;
  std::set<std::tuple<int, int, int>> FAsked; // requested, not yet collected
  uint64_t FUse = 0;
};

} // namespace halvyn
