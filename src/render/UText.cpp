#include "render/UText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/GLContext.h"
#include "render/UGL.h"

namespace halvyn {
namespace {

constexpr int PageSide = 1024;
// A page's texture holds only the rows down to the lowest glyph, rounded up
// to a power of two from this many, and grows when a glyph lands lower: the
// driver keeps a copy of every texture, and the text of a service usually
// fills a fraction of a page.
constexpr int MinTextureRows = 128;

// The rows a texture needs so that the rows down to `bottom` (exclusive) lie
// inside it with one transparent row below them, which linear filtering at a
// glyph's lower edge samples.
int RowsFor(int bottom) {
  int rows = MinTextureRows;
  while (rows < PageSide && rows < bottom + 1)
    rows *= 2;
  return rows;
}

// The rows of a whole page that hold anything: the last non-zero row + 1.
int UsedRows(const uint8_t* page, int stride) {
  for (int y = PageSide - 1; y >= 0; --y) {
    const uint8_t* row = page + static_cast<size_t>(y) * stride;
    for (int x = 0; x < PageSide * 4; x += 8) {
      uint64_t word;
      std::memcpy(&word, row + x, sizeof word);
      if (word != 0)
        return y + 1;
    }
  }
  return 0;
}

class TGLPageSink final : public TGlyphSink {
public:
  ~TGLPageSink() override { FreeTextures(); }

  void UploadPage(int page, const uint8_t* rgba, int x, int y, int width, int height, int stride) override {
    Flush(); // waiting quads sample the page as it was
    if (page < 0 || !TGLShareGroup::EnsureCurrent())
      return;
    if (page >= static_cast<int>(Textures.size())) {
      Textures.resize(static_cast<size_t>(page) + 1, 0);
      Rows.resize(Textures.size(), 0);
    }
    GLuint& texture = Textures[static_cast<size_t>(page)];
    int& rows = Rows[static_cast<size_t>(page)];
    // rgba points into the whole page (see TGlyphSink).
    const uint8_t* base = rgba - static_cast<size_t>(y) * stride - static_cast<size_t>(x) * 4;
    const bool whole = x == 0 && y == 0 && width == PageSide && height == PageSide;
    const int needed = RowsFor(whole ? UsedRows(base, stride) : y + height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
    if (texture == 0 || needed > rows || (whole && needed != rows)) {
      // A new size: the texture is made again from the page's rows.
      if (texture == 0) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      } else {
        glBindTexture(GL_TEXTURE_2D, texture);
      }
      rows = needed;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PageSide, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, base);
    } else {
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, std::min(height, rows - y), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  // A text's quads are gathered and drawn with one call per page: a draw
  // call per glyph costs the driver time and memory for every glyph.
  void DrawQuad(int page, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) override {
    if (page < 0 || page >= static_cast<int>(Textures.size()) || Textures[static_cast<size_t>(page)] == 0)
      return;
    if (page != PendingPage)
      Flush();
    PendingPage = page;
    // t counts in page heights; the texture holds only the page's upper rows.
    const float scale = static_cast<float>(PageSide) / static_cast<float>(Rows[static_cast<size_t>(page)]);
    t0 *= scale;
    t1 *= scale;
    const float corners[16] = {s0, t0, x0, y0, s1, t0, x1, y0, s1, t1, x1, y1, s0, t1, x0, y1};
    Pending.insert(Pending.end(), std::begin(corners), std::end(corners));
  }

  void Flush() override {
    if (Pending.empty())
      return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Textures[static_cast<size_t>(PendingPage)]);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), Pending.data());
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), Pending.data() + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(Pending.size() / 4));
    glPopClientAttrib();
    Pending.clear();
    PendingPage = -1;
  }

  void FreeTextures() {
    Pending.clear();
    PendingPage = -1;
    bool any = false;
    for (GLuint t : Textures)
      any = any || t != 0;
    if (any && TGLShareGroup::EnsureCurrent())
      glDeleteTextures(static_cast<GLsizei>(Textures.size()), Textures.data());
    Textures.clear();
    Rows.clear();
  }

private:
  std::vector<GLuint> Textures;
  std::vector<int> Rows; // rows of each page's texture
  std::vector<float> Pending; // s, t, x, y of each corner
  int PendingPage = -1;
};

struct TKitHolder {
  std::unique_ptr<TGLPageSink> Sink;
  std::unique_ptr<TTextKit> Kit;
  unsigned Generation = 0;
};

TKitHolder& Holder() {
  static TKitHolder holder;
  return holder;
}

} // namespace

TTextKit& TextKit() {
  TKitHolder& h = Holder();
  if (!h.Kit) {
    h.Kit = std::make_unique<TTextKit>();
    ++h.Generation;
    h.Sink = std::make_unique<TGLPageSink>();
    h.Kit->SetSink(h.Sink.get());
  }
  return *h.Kit;
}

unsigned TextKitGeneration() {
  TextKit();
  return Holder().Generation;
}

void DoneTextKit() {
  TKitHolder& h = Holder();
  if (h.Kit)
    h.Kit->SetSink(nullptr);
  if (h.Sink)
    h.Sink->FreeTextures();
  h.Kit.reset();
  h.Sink.reset();
}

} // namespace halvyn
