// Shared fixture of the OpenGL tests: a renderer with one offscreen target
// whose frames can be read back as pictures.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <functional>

#include "platform/GLContext.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn::test {

class TOffscreenTarget {
public:
  TOffscreenTarget(int width, int height, std::function<void()> draw) {
    SetRenderer(&Renderer);
    Renderer.RegisterOffscreenTarget(0, width, height, std::move(draw));
  }
  ~TOffscreenTarget() { SetRenderer(nullptr); }
  // Draws one frame and answers it.
  QImage Frame() {
    Renderer.RenderTarget(0);
    return Renderer.GetTarget(0)->Context()->ReadFrame().convertToFormat(QImage::Format_RGBA8888);
  }
  TOpenGL Renderer;
};

// The colour of a pixel as red, green, blue.
inline std::vector<int> RGB(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

} // namespace halvyn::test
