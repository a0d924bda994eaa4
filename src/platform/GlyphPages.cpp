/*
 * Packs RGBA glyph images into fixed-size pages, filling shelves left to right, and mirrors each
 * change to an optional sink. Add tries three ever looser placements, then a compaction once
 * enough released space has piled up, then a fresh page; it writes the pixels, uploads the changed
 * rectangle and returns a slot number, reusing freed numbers first. Release only records the freed
 * area. Compact copies the live images out, clears every page, packs them again tallest first and
 * uploads all pages whole, so a slot's place can change.
 */
#include "platform/GlyphPages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

#include "platform/GlyphSink.h"

namespace halvyn {
namespace {
// 1024 x 1024 = 1048576 pixels; at 4 bytes each a page takes 4194304 bytes.
constexpr int64_t PageArea = int64_t(TGlyphPages::PageSize) * TGlyphPages::PageSize;
constexpr size_t PageBytes = static_cast<size_t>(PageArea) * 4;

// Fresh anonymous memory: zero, and resident only where it is written.
uint8_t* AllocatePage() {
  // A private anonymous mapping reads as zero everywhere, which is the transparent background the
  // pages need; failure throws instead of returning null, so a page pointer is never null.
  void* pixels = mmap(nullptr, PageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pixels == MAP_FAILED)
    throw std::bad_alloc();
  return static_cast<uint8_t*>(pixels);
}

// Zero again, giving the written rows' memory back.
void ClearPage(uint8_t* pixels) {
  // On private anonymous memory MADV_DONTNEED makes later reads see zeros again; if the call
  // fails, the page is zeroed by hand, because Compact relies on cleared pages reading as
  // transparent.
  if (madvise(pixels, PageBytes, MADV_DONTNEED) != 0)
    std::memset(pixels, 0, PageBytes);
}
} // namespace

// The mapping is released with the same size it was made with.
void TGlyphPages::TPageMemory::operator()(uint8_t* pixels) const {
  if (pixels)
    munmap(pixels, PageBytes);
}

TGlyphPages::TGlyphPages() = default;
TGlyphPages::~TGlyphPages() = default;

// Setting nullptr uploads nothing, because UploadWhole checks the sink.
void TGlyphPages::SetSink(TGlyphSink* sink) {
  Sink = sink;
  for (int page = 0; page < PageCount(); ++page)
    UploadWhole(page);
}

const uint8_t* TGlyphPages::PagePixels(int page) const {
  if (page < 0 || page >= PageCount())
    return nullptr;
  return Pages[page].Pixels.get();
}

// The pointer is the page's first byte, so the region's top-left pixel is (0, 0) and it spans the
// whole page.
void TGlyphPages::UploadWhole(int page) {
  if (Sink)
    Sink->UploadPage(page, Pages[page].Pixels.get(), 0, 0, PageSize, PageSize, Stride);
}

// The blank page goes up whole before any image is written to it, so the sink's first upload of a
// page always covers all of it.
void TGlyphPages::NewPage() {
  TPage page;
  page.Pixels.reset(AllocatePage()); // zeroed
  Pages.push_back(std::move(page));
  UploadWhole(PageCount() - 1);
}

// Picks the existing shelf with the least spare height that still has room across; with height 20
// the tolerance is 7, so shelves 20 to 27 rows tall qualify. anyShelf accepts any taller shelf.
// Only when no shelf qualifies does allowNewShelf open a shelf exactly as tall as the image, at
// the bottom of the first page with room. On false, where is left untouched.
bool TGlyphPages::Place(int width, int height, TPageSlot& where, bool allowNewShelf,
                        bool anyShelf) {
  // An existing shelf that the image fills well: the least height wasted.
  int bestPage = -1, bestShelf = -1, bestWaste = PageSize + 1;
  const int tolerance = anyShelf ? PageSize : height / 4 + 2;
  for (int p = 0; p < PageCount(); ++p)
    for (int s = 0; s < static_cast<int>(Pages[p].Shelves.size()); ++s) {
      const TShelf& shelf = Pages[p].Shelves[s];
      const int waste = shelf.Height - height;
      // The strict comparison keeps the earliest page and shelf on ties.
      if (waste >= 0 && waste <= tolerance && waste < bestWaste && shelf.Used + width <= PageSize) {
        bestPage = p;
        bestShelf = s;
        bestWaste = waste;
      }
    }
  if (bestPage < 0 && allowNewShelf)
    for (int p = 0; p < PageCount() && bestPage < 0; ++p)
      if (Pages[p].Bottom + height <= PageSize) {
        Pages[p].Shelves.push_back({Pages[p].Bottom, height, 0});
        Pages[p].Bottom += height;
        bestPage = p;
        bestShelf = static_cast<int>(Pages[p].Shelves.size()) - 1;
      }
  if (bestPage < 0)
    return false;
  TShelf& shelf = Pages[bestPage].Shelves[bestShelf];
  where = {bestPage, shelf.Used, shelf.Y, width, height};
  shelf.Used += width;
  return true;
}

// Source rows are tightly packed (width x 4 bytes); destination rows are Stride bytes apart.
void TGlyphPages::Write(const TPageSlot& where, const uint8_t* rgba) {
  uint8_t* page = Pages[where.Page].Pixels.get();
  const size_t rowBytes = static_cast<size_t>(where.Width) * 4;
  for (int y = 0; y < where.Height; ++y)
    std::memcpy(page + static_cast<size_t>(where.Y + y) * Stride + static_cast<size_t>(where.X) * 4,
                rgba + y * rowBytes, rowBytes);
}

int TGlyphPages::Add(const uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0 || width > PageSize || height > PageSize)
    return -1;
  TPageSlot where;
  // A new shelf is tried before wasting much height in a taller one; any taller shelf is the last
  // resort.
  bool placed = Place(width, height, where, false, false) || Place(width, height, where, true, false) ||
                Place(width, height, where, true, true);
  // A quarter of a page is 262144 pixels, so, for example, 700 released 20 x 20 images (280000
  // pixels) allow a compaction.
  if (!placed && ReleasedArea >= PageArea / 4) {
    Compact();
    placed = Place(width, height, where, true, true);
  }
  if (!placed) {
    NewPage();
    // Every page already refused a new shelf of this height, and the image is at most a page in
    // size, so it fits on the new, empty page.
    placed = Place(width, height, where, true, true);
  }
  Write(where, rgba);
  // Only the changed rectangle is uploaded, addressed by its top-left pixel inside the page.
  if (Sink)
    Sink->UploadPage(where.Page,
                     Pages[where.Page].Pixels.get() + static_cast<size_t>(where.Y) * Stride +
                         static_cast<size_t>(where.X) * 4,
                     where.X, where.Y, width, height, Stride);
  int slot;
  if (!FreeSlots.empty()) {
    slot = FreeSlots.back();
    FreeSlots.pop_back();
    Slots[slot] = where;
  } else {
    slot = static_cast<int>(Slots.size());
    Slots.push_back(where);
  }
  ++Live;
  return slot;
}

void TGlyphPages::Release(int slot) {
  // Out-of-range numbers and slots that are already free are ignored, so a double release never
  // counts an area twice.
  if (slot < 0 || slot >= static_cast<int>(Slots.size()) || Slots[slot].Page < 0)
    return;
  // The pixels remain on the page; only their area is counted toward the next compaction.
  ReleasedArea += int64_t(Slots[slot].Width) * Slots[slot].Height;
  Slots[slot] = {};
  FreeSlots.push_back(slot);
  --Live;
}

void TGlyphPages::Compact() {
  // Copy every live image out, empty the pages, and pack the images again,
  // tallest first, which keeps shelves full.
  std::vector<int> live;
  for (int s = 0; s < static_cast<int>(Slots.size()); ++s)
    if (Slots[s].Page >= 0)
      live.push_back(s);
  // Indexed by slot number, so each copy can be found after the sort.
  std::vector<std::vector<uint8_t>> copies(Slots.size());
  for (int s : live) {
    const TPageSlot& where = Slots[s];
    std::vector<uint8_t>& copy = copies[s];
    copy.resize(static_cast<size_t>(where.Width) * where.Height * 4);
    const uint8_t* page = Pages[where.Page].Pixels.get();
    for (int y = 0; y < where.Height; ++y)
      std::memcpy(&copy[static_cast<size_t>(y) * where.Width * 4],
                  page + static_cast<size_t>(where.Y + y) * Stride + static_cast<size_t>(where.X) * 4,
                  static_cast<size_t>(where.Width) * 4);
  }
  for (TPage& page : Pages) {
    ClearPage(page.Pixels.get());
    page.Shelves.clear();
    page.Bottom = 0;
  }
  std::stable_sort(live.begin(), live.end(),
                   [&](int a, int b) { return Slots[a].Height > Slots[b].Height; });
  // With the sink detached, NewPage and the repacking upload nothing; every page goes up whole
  // once the loop is done.
  TGlyphSink* sink = std::exchange(Sink, nullptr); // pages go up whole below
  for (int s : live) {
    TPageSlot where;
    const int width = Slots[s].Width, height = Slots[s].Height;
    if (!Place(width, height, where, false, false) && !Place(width, height, where, true, true)) {
      NewPage();
      Place(width, height, where, true, true);
    }
    Write(where, copies[s].data());
    Slots[s] = where;
  }
  Sink = sink;
  // All released space has been reclaimed. Pages are never removed, so the page count does not
  // shrink.
  ReleasedArea = 0;
  for (int page = 0; page < PageCount(); ++page)
    UploadWhole(page);
}

} // namespace halvyn
