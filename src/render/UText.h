// The program's one text kit, with the OpenGL side it needs: one texture per
// glyph page (1024 RGBA texels wide and only as high as the page's glyphs
// reach, from 128 rows, shared by every render target through the share
// group) and textured quads in the current colour.
#pragma once

#include "platform/TextKit.h"

namespace halvyn {

// The kit, made (with its OpenGL sink) on first use.
TTextKit& TextKit();
// Frees the page textures and the kit; the next TextKit() starts afresh. The
// program calls it at exit, before the OpenGL contexts go.
void DoneTextKit();
// Counts the kits made so far, so that a font made with an earlier kit knows
// to build itself again.
unsigned TextKitGeneration();

} // namespace halvyn
