/*
 * Relays a render window's events to the callbacks its owner sets. Resizes and exposes go to
 * OnResize, and selection drops go to OnAccept and OnDrop. Mouse input goes either to the drawing
 * hooks or to the window's own press-and-move drag start.
 */
#include "ui/GLArea.h"

#include "platform/GLContext.h"
#include "ui/LibraryList.h"

#include <QSurfaceFormat>

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QStyleHints>

namespace halvyn {


TGLAreaWindow::TGLAreaWindow(QWindow* parent) : QWindow(parent) {
  setSurfaceType(QSurface::OpenGLSurface);
  setFormat(TGLShareGroup::Format());
}

bool TGLAreaWindow::event(QEvent* event) {
  switch (event->type()) {
  case QEvent::DragEnter:
  // Enter and move share one test. Every drag event is consumed here, and it is accepted only for
  // a selection drag that OnAccept approves.
  case QEvent::DragMove: {
    auto* drag = static_cast<QDragMoveEvent*>(event);
    const bool ok = drag->mimeData()->hasFormat(SelectionMime) && OnAccept && OnAccept(drag->source());
    if (ok)
      drag->acceptProposedAction();
    else
      drag->ignore();
    return true;
  }
  case QEvent::Drop: {
    auto* drop = static_cast<QDropEvent*>(event);
    // The drop is accepted only when OnDrop is also set.
    if (drop->mimeData()->hasFormat(SelectionMime) && OnAccept && OnAccept(drop->source()) && OnDrop) {
      drop->acceptProposedAction();
      OnDrop();
    }
    return true;
  }
  default:
    return QWindow::event(event);
  }
}

void TGLAreaWindow::exposeEvent(QExposeEvent*) {
  if (isExposed() && OnResize)
    OnResize();
}

void TGLAreaWindow::resizeEvent(QResizeEvent*) {
  if (OnResize)
    OnResize();
}

void TGLAreaWindow::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) {
    OnMouseDown(event->position());
    return;
  }
  FPressAt = event->position();
  FPressed = event->button() == Qt::LeftButton;
}

void TGLAreaWindow::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseDown) {
    if (OnMouseMove)
      OnMouseMove(event->position());
    return;
  }
  // Example with a start distance of 10: a press at (0,0) followed by a move to (6,5) gives 11 and
  // starts the drag. FPressed is then cleared, so one press starts one drag.
  if (!FPressed || (event->position() - FPressAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
    return;
  FPressed = false;
  if (OnDragStart)
    OnDragStart();
  StartSelectionDrag(this);
}

void TGLAreaWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp)
    OnMouseUp(event->position());
}

} // namespace halvyn
