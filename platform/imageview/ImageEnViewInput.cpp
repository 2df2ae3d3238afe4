// Stands in for the image library's image view control: zoom, scrolling and the mouse.
// SPDX-License-Identifier: MIT
#include "ImageEnView.h"

#include "ViewZoom.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// One notch of the wheel, in its own units, and the view pixels it scrolls.
constexpr double kWheelNotch = 120.0;
constexpr double kWheelScroll = 48.0;

} // namespace

void TImageEnView::ZoomAt(double zoom, QPointF anchor)
{
    if (PictureSize().isEmpty())
        return;
    zoom = std::clamp(zoom, ViewZoom::kMinZoom, ViewZoom::kMaxZoom);
    // From fitting, the zoom starts where the picture is shown now.
    const QPointF from = m_userZoom ? m_origin : -m_imageRect.topLeft() / m_zoom;
    const double before = m_zoom;
    m_userZoom = true;
    m_origin = ViewZoom::About(from, before, zoom, anchor);
    setZoomValue(zoom);
    Update();
}

void TImageEnView::ZoomIn()
{
    ZoomAt(ViewZoom::Step(m_zoom, +1), QRectF(rect()).center());
}

void TImageEnView::ZoomOut()
{
    ZoomAt(ViewZoom::Step(m_zoom, -1), QRectF(rect()).center());
}

void TImageEnView::Zoom100()
{
    ZoomAt(1.0, QRectF(rect()).center());
}

void TImageEnView::ZoomFit()
{
    if (!m_userZoom)
        return;
    m_userZoom = false;
    Update();
}

void TImageEnView::ScrollTo(QPointF origin)
{
    if (!m_userZoom)
        return;
    m_origin = origin;
    Update();
}

// The scroll bars lie over the picture's edges while it is larger than the view.
void TImageEnView::placeScrollBars()
{
    const QSizeF shown = m_imageRect.size();
    const bool across = m_userZoom && shown.width() > width();
    const bool down = m_userZoom && shown.height() > height();
    if (!across && !down && !m_hScroll)
        return;
    if (!m_hScroll) {
        m_hScroll = new QScrollBar(Qt::Horizontal, this);
        m_vScroll = new QScrollBar(Qt::Vertical, this);
        for (QScrollBar* bar : { m_hScroll, m_vScroll }) {
            bar->setFocusPolicy(Qt::NoFocus);
            bar->setCursor(Qt::ArrowCursor);
            connect(bar, &QScrollBar::valueChanged, this, &TImageEnView::scrollBarMoved);
        }
    }
    m_placingBars = true;
    const int extent = m_vScroll->sizeHint().width();
    m_hScroll->setVisible(across);
    m_vScroll->setVisible(down);
    if (across) {
        m_hScroll->setGeometry(0, height() - extent, width() - (down ? extent : 0), extent);
        m_hScroll->setRange(0, int(std::ceil(shown.width() - width())));
        m_hScroll->setPageStep(width());
        m_hScroll->setSingleStep(int(kWheelScroll));
        m_hScroll->setValue(int(std::lround(m_origin.x() * m_zoom)));
    }
    if (down) {
        m_vScroll->setGeometry(width() - extent, 0, extent, height() - (across ? extent : 0));
        m_vScroll->setRange(0, int(std::ceil(shown.height() - height())));
        m_vScroll->setPageStep(height());
        m_vScroll->setSingleStep(int(kWheelScroll));
        m_vScroll->setValue(int(std::lround(m_origin.y() * m_zoom)));
    }
    m_placingBars = false;
}

void TImageEnView::scrollBarMoved()
{
    if (m_placingBars || !m_userZoom)
        return;
    QPointF origin = m_origin;
    if (m_hScroll->isVisible())
        origin.setX(m_hScroll->value() / m_zoom);
    if (m_vScroll->isVisible())
        origin.setY(m_vScroll->value() / m_zoom);
    ScrollTo(origin);
}

void TImageEnView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (PictureSize().isEmpty())
        return;
    const QPoint delta = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // Each notch one step, about the pointer; finer wheels add up to a notch.
        m_wheelZoomRest += delta.y() / kWheelNotch;
        while (std::abs(m_wheelZoomRest) >= 1.0) {
            const int direction = m_wheelZoomRest > 0 ? +1 : -1;
            m_wheelZoomRest -= direction;
            ZoomAt(ViewZoom::Step(m_zoom, direction), event->position());
        }
        return;
    }
    if (!m_userZoom)
        return;
    // Up and down scroll; with Shift, or a sideways wheel, across.
    QPointF scroll = event->pixelDelta().isNull() ? QPointF(delta) / kWheelNotch * kWheelScroll
                                                  : QPointF(event->pixelDelta());
    if (event->modifiers().testFlag(Qt::ShiftModifier) && scroll.x() == 0)
        scroll = QPointF(scroll.y(), 0);
    ScrollTo(m_origin - scroll / m_zoom);
}

bool TImageEnView::startPan(QMouseEvent* event)
{
    const bool pan = event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_spaceHeld);
    if (!pan)
        return false;
    m_panning = true;
    m_panFrom = event->position().toPoint();
    m_panOrigin = m_origin;
    return true;
}

void TImageEnView::mousePressEvent(QMouseEvent* event)
{
    if (startPan(event))
        return;
    if (!m_mouseSelects || event->button() != Qt::LeftButton || PictureSize().isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = ClientToBitmap(event->position().toPoint());
    m_anchor
        = QPoint(std::clamp(at.x(), 0, PictureSize().width() - 1), std::clamp(at.y(), 0, PictureSize().height() - 1));
    m_dragging = true;
    m_moved = false;
    Deselect();
}

void TImageEnView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning) {
        ScrollTo(m_panOrigin - QPointF(event->position().toPoint() - m_panFrom) / m_zoom);
        return;
    }
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (ClientToBitmap(event->position().toPoint()) != m_anchor)
        m_moved = true;
    if (m_moved)
        dragTo(event->position().toPoint());
}

void TImageEnView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panning && !event->buttons().testAnyFlags(Qt::MiddleButton | Qt::LeftButton)) {
        m_panning = false;
        return;
    }
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // A click that never left its pixel leaves no selection.
    if (m_moved || ClientToBitmap(event->position().toPoint()) != m_anchor)
        dragTo(event->position().toPoint());
    Q_EMIT SelectionChanged();
}

void TImageEnView::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown && OnKeyDown(event))
        return;
    // Space held: dragging pans instead of selecting.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            m_spaceHeld = true;
        return;
    }
    // The menu key and Shift+F10 open the view's menu.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if ((menuKey || shiftF10) && m_popupMenu) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, rect().center(), mapToGlobal(rect().center()));
        contextMenuEvent(&menu);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TImageEnView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spaceHeld = false;
        return;
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace Platform
