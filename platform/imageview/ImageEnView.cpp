// Stands in for the image library's image view control.
// SPDX-License-Identifier: MIT
#include "ImageEnView.h"

#include "DisplayScale.h"
#include "ViewZoom.h"
#include "PictureColour.h"
#include "Menus.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

constexpr int kChessSquare = 8;

QBrush chessboardBrush()
{
    QPixmap tile(2 * kChessSquare, 2 * kChessSquare);
    tile.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter painter(&tile);
    const QColor dark(0xCC, 0xCC, 0xCC);
    painter.fillRect(0, 0, kChessSquare, kChessSquare, dark);
    painter.fillRect(kChessSquare, kChessSquare, kChessSquare, kChessSquare, dark);
    return QBrush(tile);
}

} // namespace

TImageEnView::TImageEnView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    // Reached with Tab like any control, so that its keys and its menu need no mouse.
    setFocusPolicy(Qt::StrongFocus);
}

TImageEnView::~TImageEnView() = default;

TIEBitmap& TImageEnView::IEBitmap()
{
    makeDeferred();
    endDeferred();
    return m_bitmap;
}

const TIEBitmap& TImageEnView::IEBitmap() const
{
    makeDeferred();
    return m_bitmap;
}

void TImageEnView::makeDeferred() const
{
    if (!m_deferredMake)
        return;
    const std::function<QImage()> make = std::move(m_deferredMake);
    m_deferredMake = nullptr;
    m_bitmap.Assign(make());
    m_bitmap.FileName.clear();
}

void TImageEnView::endDeferred()
{
    m_deferredMake = nullptr;
    m_deferredShown = nullptr;
    m_deferredSize = QSize();
}

QSize TImageEnView::PictureSize() const
{
    return m_deferredShown ? m_deferredSize : QSize(m_bitmap.Width(), m_bitmap.Height());
}

TImageEnIO& TImageEnView::IO()
{
    // A load through the reader replaces whatever was shown.
    endDeferred();
    if (!m_io) {
        m_io = std::make_unique<TImageEnIO>(&m_bitmap);
        m_io->OnAfterLoad = [this] {
            pictureChanged();
            DoIONotify(1);
        };
    }
    return *m_io;
}

void TImageEnView::Assign(const TIEBitmap& source)
{
    endDeferred();
    m_bitmap.Assign(source);
    m_bitmap.FileName = source.FileName;
    pictureChanged();
}

void TImageEnView::Assign(const QImage& source)
{
    endDeferred();
    m_bitmap.Assign(source);
    m_bitmap.FileName.clear();
    pictureChanged();
}

void TImageEnView::AssignDeferred(QSize size, TShownPart shown, std::function<QImage()> make)
{
    static qint64 lastKey = 0;
    m_bitmap = TIEBitmap();
    m_deferredSize = size;
    m_deferredShown = std::move(shown);
    m_deferredMake = std::move(make);
    m_deferredKey = ++lastKey;
    pictureChanged();
}

void TImageEnView::Clear()
{
    endDeferred();
    m_bitmap = TIEBitmap();
    pictureChanged();
}

void TImageEnView::pictureChanged()
{
    // A new picture keeps the selection only where it still lies inside.
    if (m_hasSelection) {
        const TRect old = m_selection;
        m_hasSelection = false;
        if (!PictureSize().isEmpty())
            Select(old.Left, old.Top, old.Right, old.Bottom);
    }
    Update();
}

void TImageEnView::Update()
{
    layoutImage();
    QWidget::update();
}

void TImageEnView::SetAutoFit(bool on)
{
    if (m_autoFit == on)
        return;
    m_autoFit = on;
    Update();
}

void TImageEnView::SetZoom(double zoom)
{
    setZoomValue(zoom > 0 ? zoom : 1.0);
    Update();
}

void TImageEnView::setZoomValue(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Q_EMIT ZoomChanged(m_zoom);
}

namespace {

// The least height, in pixels, a fitted picture is shown at.
constexpr double kMinShownHeight = 48.0;

} // namespace

void TImageEnView::layoutImage()
{
    const int w = PictureSize().width();
    const int h = PictureSize().height();
    if (w <= 0 || h <= 0) {
        m_imageRect = QRectF();
        placeScrollBars();
        return;
    }
    if (m_userZoom) {
        m_origin = ViewZoom::Clamp(m_origin, PictureSize(), m_zoom, size());
        m_imageRect = ViewZoom::Shown(m_origin, PictureSize(), m_zoom, size());
        placeScrollBars();
        return;
    }
    placeScrollBars();
    double scale = m_zoom;
    if (m_autoFit) {
        const double sx = double(width()) / w;
        const double sy = double(height()) / h;
        scale = m_fitCropping >= 0.5 ? std::max(sx, sy) : std::min(sx, sy);
        if (scale > 1.0 && !m_autoStretch)
            scale = 1.0;
        if (scale < 1.0 && !m_autoShrink)
            scale = 1.0;
        setZoomValue(scale);
    }
    const double shownW = std::max(1.0, w * scale);
    double shownH = std::max(1.0, h * scale);
    // A very wide picture fitted by its width would be a strip too thin to drag a band on: it
    // keeps a usable height (never more rows than it has, never taller than the view), and
    // its rows are shown taller than its columns are wide.
    if (m_autoFit)
        shownH = std::max(shownH, std::min({ kMinShownHeight, double(height()), double(h) }));
    m_imageRect = QRectF((width() - shownW) / 2.0, (height() - shownH) / 2.0, shownW, shownH);
}

const QImage& TImageEnView::displayCopy()
{
    const qreal ratio = devicePixelRatioF();
    QRect source(QPoint(0, 0), PictureSize());
    QSize target(std::max(1, int(std::lround(m_imageRect.width() * ratio))),
        std::max(1, int(std::lround(m_imageRect.height() * ratio))));
    if (m_userZoom) {
        // Only what is visible, at full detail from 100 % on (painted enlarged), reduced below.
        source = ViewZoom::Visible(m_imageRect, PictureSize(), size());
        const double scale = m_zoom * ratio;
        target = scale >= 1.0 ? source.size()
                              : QSize(std::max(1, int(std::lround(source.width() * scale))),
                                  std::max(1, int(std::lround(source.height() * scale))));
    }
    // A deferred picture's copies are keyed by the picture, a bitmap's by its pixels.
    const qint64 key = m_deferredShown ? -m_deferredKey : m_bitmap.Image().cacheKey();
    if (m_displayKey != key || m_displaySize != target || m_displaySource != source) {
        const QImage part = m_deferredShown ? m_deferredShown(target, source)
            : m_userZoom                    ? bitmapPart(source, target)
                                            : DisplayCopy(m_bitmap.Image(), target);
        // Shown in the screen's colours; the bitmap keeps the source's values for saving.
        const QImage reduced = ToScreenColours(part);
        const QImage::Format fast
            = reduced.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        m_display = reduced.convertToFormat(fast);
        m_displayKey = key;
        m_displaySize = target;
        m_displaySource = source;
    }
    return m_display;
}

QImage TImageEnView::bitmapPart(QRect source, QSize target)
{
    const QImage& image = m_bitmap.Image();
    if (source.isEmpty() || image.isNull())
        return {};
    if (target == source.size())
        return image.copy(source);
    if (m_pyramidKey != image.cacheKey()) {
        m_pyramid.clear();
        m_pyramidKey = image.cacheKey();
    }
    // The smallest halving still at least as large as the target, so that the last reduction
    // is by less than two.
    QImage level = image;
    QRectF part = source;
    for (size_t i = 0; part.width() >= 2.0 * target.width() && part.height() >= 2.0 * target.height(); ++i) {
        if (m_pyramid.size() <= i) {
            const QImage& larger = i == 0 ? image : m_pyramid[i - 1];
            m_pyramid.push_back(DisplayCopy(larger, QSize(std::max(1, larger.width() / 2), std::max(1, larger.height() / 2))));
        }
        const QImage& smaller = m_pyramid[i];
        part = QRectF(part.left() * smaller.width() / level.width(), part.top() * smaller.height() / level.height(),
            part.width() * smaller.width() / level.width(), part.height() * smaller.height() / level.height());
        level = smaller;
    }
    const QRect whole = part.toAlignedRect().intersected(level.rect());
    return DisplayCopy(level.copy(whole), target);
}

void TImageEnView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    static const QBrush board = chessboardBrush();
    painter.fillRect(rect(), board);
    if (PictureSize().isEmpty()) {
        paintFocusFrame(painter);
        return;
    }

    const QImage& shown = displayCopy();
    // Enlarged pictures show their pixels as crisp squares, reduced ones come pre-filtered.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double sx = m_imageRect.width() / PictureSize().width();
    const double sy = m_imageRect.height() / PictureSize().height();
    painter.drawImage(QRectF(m_imageRect.left() + m_displaySource.left() * sx,
                          m_imageRect.top() + m_displaySource.top() * sy, m_displaySource.width() * sx,
                          m_displaySource.height() * sy),
        shown);

    if (m_hasSelection) {
        const QRectF frame(m_imageRect.left() + m_selection.Left * sx,
            m_imageRect.top() + m_selection.Top * sy, m_selection.Width() * sx, m_selection.Height() * sy);
        const QRectF line = frame.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(line);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(line);
    }
    paintFocusFrame(painter);
}

void TImageEnView::paintFocusFrame(QPainter& painter)
{
    if (!hasFocus())
        return;
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void TImageEnView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void TImageEnView::Resize()
{
    Update();
}

void TImageEnView::DoIONotify(int) { }

QPoint TImageEnView::ClientToBitmap(QPoint client) const
{
    if (m_imageRect.isEmpty() || PictureSize().isEmpty())
        return {};
    const double sx = m_imageRect.width() / PictureSize().width();
    const double sy = m_imageRect.height() / PictureSize().height();
    return QPoint(int(std::floor((client.x() - m_imageRect.left()) / sx)),
        int(std::floor((client.y() - m_imageRect.top()) / sy)));
}

void TImageEnView::Select(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int w = PictureSize().width();
    const int h = PictureSize().height();
    m_selection.Left = std::clamp(x1, 0, std::max(0, w - 1));
    m_selection.Top = std::clamp(y1, 0, std::max(0, h - 1));
    m_selection.Right = std::clamp(x2, 0, w);
    m_selection.Bottom = std::clamp(y2, 0, h);
    m_hasSelection = !m_selection.IsEmpty();
    QWidget::update();
}

void TImageEnView::Deselect()
{
    m_hasSelection = false;
    m_selection = TRect();
    QWidget::update();
}

void TImageEnView::dragTo(QPoint client)
{
    const QPoint at = ClientToBitmap(client);
    // The selection spans the pixels under the anchor and under the pointer, both included.
    Select(std::min(m_anchor.x(), at.x()), std::min(m_anchor.y(), at.y()), std::max(m_anchor.x(), at.x()) + 1,
        std::max(m_anchor.y(), at.y()) + 1);
}

void TImageEnView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    QWidget::update();
}

void TImageEnView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    QWidget::update();
}

void TImageEnView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    SetPopupComponent(m_popupMenu, this);
    // From the keyboard the menu opens over the view's middle.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center())
                                                                     : event->globalPos();
    m_popupMenu->exec(at);
}

} // namespace Platform
