// The fixed-function OpenGL 1.x and GLU entry points the drawing code uses.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// Draws the width x height picture at the top left of a square texture of
// `size` texels onto the rectangle (x, y, w, h) of the current transform,
// sampling half a texel inside its edges so nothing beyond it is filtered in.
inline void DrawTexturePicture(GLuint texture, double size, double width, double height, double x, double y,
                               double w, double h) {
  const double u0 = 0.5 / size, v0 = 0.5 / size;
  const double u1 = (width - 0.5) / size, v1 = (height - 0.5) / size;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2d(u0, v0);
  glVertex3d(x, y, 0);
  glTexCoord2d(u1, v0);
  glVertex3d(x + w, y, 0);
  glTexCoord2d(u1, v1);
  glVertex3d(x + w, y + h, 0);
  glTexCoord2d(u0, v1);
  glVertex3d(x, y + h, 0);
  glEnd();
}
