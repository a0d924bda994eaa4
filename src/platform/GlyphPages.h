// The glyph pages: 1024 x 1024 RGBA images on the CPU into which the glyph
// images of every kit font are packed, mirrored by the renderer's textures.
// One set of pages serves every render target.
//
// Contract with the sink:
//  1. The first upload of a page covers the whole page, so the renderer can
//     create its texture then; later uploads cover the regions that changed.
//  2. A region is uploaded before the first quad that samples it is drawn.
//  3. A new sink receives every existing page whole.
//
// Packing is by shelves: rows of images of similar height, filled left to
// right. A released image's space stays in use until the pages are compacted:
// when an image fits nowhere and at least a quarter of a page lies in
// released images, every live image is packed anew from the first page on
// and all pages are uploaded again. Images are therefore addressed by slot
// numbers whose place may change; look the place up when drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace halvyn {

class TGlyphSink;

// Where one image lies: page number and pixel rectangle (row 0 = top).
struct TPageSlot {
  int Page = -1;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

class TGlyphPages {
public:
  static constexpr int PageSize = 1024;            // pixels on each side
  static constexpr int Stride = PageSize * 4;      // bytes per row

  TGlyphPages();
  ~TGlyphPages();

  // Not owned; nullptr stops uploads. A new sink gets every page whole.
  void SetSink(TGlyphSink* sink);

  // Copies a width x height RGBA image (rows top first, tightly packed) into
  // the pages and uploads it; returns its slot number, or -1 when the image
  // is empty or larger than a page.
  int Add(const uint8_t* rgba, int width, int height);
  // Frees a slot; its space is reclaimed at the next compaction.
  void Release(int slot);
  const TPageSlot& Slot(int slot) const { return Slots[slot]; }

  int PageCount() const { return static_cast<int>(Pages.size()); }
  const uint8_t* PagePixels(int page) const;
  int LiveImages() const { return Live; }

private:
  struct TShelf {
    int Y = 0, Height = 0, Used = 0; // Used: pixels taken from the left
  };
  // A page's pixels live in memory of their own that reads as zero and takes
  // room only where rows were written, so a page's empty part costs nothing.
  struct TPageMemory {
    void operator()(uint8_t* pixels) const;
  };
  struct TPage {
    std::unique_ptr<uint8_t[], TPageMemory> Pixels;
    std::vector<TShelf> Shelves;
    int Bottom = 0; // first row below the last shelf
  };

  bool Place(int width, int height, TPageSlot& where, bool allowNewShelf, bool anyShelf);
  void NewPage();
  void Write(const TPageSlot& where, const uint8_t* rgba);
  void Compact();
  void UploadWhole(int page);

  std::vector<TPage> Pages;
  std::vector<TPageSlot> Slots;      // indexed by slot number; Page -1 = free
  std::vector<int> FreeSlots;
  int64_t ReleasedArea = 0;          // pixels in released images not yet reclaimed
  int Live = 0;
  TGlyphSink* Sink = nullptr;
};

} // namespace halvyn
