#include "render/UText.h"

#include <iterator>
#include <memory>
#include <vector>

#include "platform/GLContext.h"
#include "render/UGL.h"

namespace halvyn {
namespace {

constexpr int PageSide = 1024;

class TGLPageSink final : public TGlyphSink {
public:
  ~TGLPageSink() override { FreeTextures(); }

  void UploadPage(int page, const uint8_t* rgba, int x, int y, int width, int height, int stride) override {
    Flush(); // waiting quads sample the page as it was
    if (page < 0 || !TGLShareGroup::EnsureCurrent())
      return;
    if (page >= static_cast<int>(Textures.size()))
      Textures.resize(static_cast<size_t>(page) + 1, 0);
    GLuint& texture = Textures[static_cast<size_t>(page)];
    if (texture == 0) {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PageSide, PageSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    } else {
      glBindTexture(GL_TEXTURE_2D, texture);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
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
  }

private:
  std::vector<GLuint> Textures;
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
