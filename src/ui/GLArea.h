// A drawing surface for one render target: a window with an OpenGL surface
// that tells when it was resized or exposed, takes drops, and starts drags.
// The main window embeds two of them (LiveviewArea, PreviewArea); the output
// window is one of its own.
#pragma once

#include <QWindow>

#include <functional>

namespace halvyn {

class TGLAreaWindow : public QWindow {
  Q_OBJECT
public:
  explicit TGLAreaWindow(QWindow* parent = nullptr);

  std::function<void()> OnResize;                 // size changed or exposed: rebind and resize the target
  std::function<void()> OnDragStart;              // a drag starts here
  std::function<bool(QObject* source)> OnAccept;  // may a drag from source be dropped here?
  std::function<void()> OnDrop;
  // Mouse hooks, positions in the window's pixels. A window with OnMouseDown
  // set draws with the mouse and starts no drags.
  std::function<void(QPointF)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
  bool event(QEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QPointF FPressAt;
  bool FPressed = false;
};

} // namespace halvyn
