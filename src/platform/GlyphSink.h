// What the text kit needs from the renderer: textures that mirror the glyph
// pages, and textured quads. The kit itself makes no OpenGL call; the
// renderer implements this over OpenGL and hands it to the kit.
#pragma once

#include <cstdint>

namespace halvyn {

class TGlyphSink {
public:
  virtual ~TGlyphSink() = default;

  // A region of glyph page `page` (1024 x 1024, RGBA 8 bits per channel,
  // straight alpha, row 0 = top) changed: upload it. `rgba` points at the
  // region's top-left pixel (x, y) inside the whole page: rows are `stride`
  // bytes apart, and every row of the page may be read during the call (a
  // sink may keep a texture of only the used rows and fill a larger one from
  // the page). The first upload of a page covers all of it, as does every
  // upload after the pages were packed again. The bytes stay valid only
  // during the call.
  virtual void UploadPage(int page, const uint8_t* rgba, int x, int y, int width, int height,
                          int stride) = 0;

  // One quad in text pixels (x right, y down), textured from page `page`
  // with coordinates 0..1 (s right, t down, t = 0 at row 0), drawn in the
  // current colour and blending. Glyph quads map texels 1:1 to text pixels;
  // underline and strike-out quads sample one texel (s0 = s1, t0 = t1).
  virtual void DrawQuad(int page, float x0, float y0, float x1, float y1, float s0, float t0,
                        float s1, float t1) = 0;

  // The quads given so far must be on screen: a sink may hold quads back and
  // draw them together. The kit calls this before it returns from a call that
  // drew (TextOut, BeginBlock, EndBlock) and before it changes sinks, so
  // nothing else is drawn while quads wait; an upload draws waiting quads first.
  virtual void Flush() {}
};

} // namespace halvyn
