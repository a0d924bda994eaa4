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
