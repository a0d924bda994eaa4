// The test program of the OpenGL tests: a GUI application (OpenGL contexts
// need one) around GoogleTest. They run under Xvfb with Mesa's software OpenGL.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "render/UText.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  halvyn::DoneTextKit();
  return result;
}
