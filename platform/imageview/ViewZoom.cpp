// SPDX-License-Identifier: MIT
#include "ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace Platform::ViewZoom {

namespace {

// A zoom within 0.1 % of a step counts as that step.
constexpr double kSame = 1.001;

} // namespace

double Fit(QSize picture, QSize view, bool enlarge)
{
    if (picture.isEmpty() || view.isEmpty())
        return 1.0;
    const double fit = std::min(double(view.width()) / picture.width(), double(view.height()) / picture.height());
    return enlarge ? fit : std::min(fit, 1.0);
}

double Step(double zoom, int direction)
{
    // The steps: the powers of two from kMinZoom to kMaxZoom and 1.5 times each (... 0.5, 0.75,
    // 1, 1.5, 2, 3 ...).
    double best = direction > 0 ? kMaxZoom : kMinZoom;
    for (double octave = kMinZoom; octave <= kMaxZoom; octave *= 2)
        for (const double factor : { 1.0, 1.5 }) {
            const double step = octave * factor;
            if (step < kMinZoom || step > kMaxZoom)
                continue;
            if (direction > 0 && step > zoom * kSame)
                best = std::min(best, step);
            if (direction < 0 && step * kSame < zoom)
                best = std::max(best, step);
        }
    return best;
}

QPointF About(QPointF origin, double from, double to, QPointF anchor)
{
    // The picture point under the anchor stays: origin + anchor / from = newOrigin + anchor / to.
    return origin + anchor / from - anchor / to;
}

namespace {

double clampAxis(double origin, int picture, double zoom, int view)
{
    const double shown = picture * zoom;
    if (shown <= view)
        return 0.0;
    return std::clamp(origin, 0.0, (shown - view) / zoom);
}

double startAxis(double origin, int picture, double zoom, int view)
{
    const double shown = picture * zoom;
    return shown <= view ? (view - shown) / 2.0 : -origin * zoom;
}

} // namespace

QPointF Clamp(QPointF origin, QSize picture, double zoom, QSize view)
{
    return { clampAxis(origin.x(), picture.width(), zoom, view.width()),
        clampAxis(origin.y(), picture.height(), zoom, view.height()) };
}

QRectF Shown(QPointF origin, QSize picture, double zoom, QSize view)
{
    const QPointF held = Clamp(origin, picture, zoom, view);
    return { startAxis(held.x(), picture.width(), zoom, view.width()),
        startAxis(held.y(), picture.height(), zoom, view.height()), picture.width() * zoom,
        picture.height() * zoom };
}

int PixelAt(double viewCoordinate, double shownStart, double zoom)
{
    return int(std::floor((viewCoordinate - shownStart) / zoom));
}

QRect Visible(const QRectF& shown, QSize picture, QSize view)
{
    if (shown.isEmpty() || picture.isEmpty())
        return {};
    const double sx = shown.width() / picture.width();
    const double sy = shown.height() / picture.height();
    const int left = std::clamp(int(std::floor(-shown.left() / sx)), 0, picture.width());
    const int top = std::clamp(int(std::floor(-shown.top() / sy)), 0, picture.height());
    const int right = std::clamp(int(std::ceil((view.width() - shown.left()) / sx)), 0, picture.width());
    const int bottom = std::clamp(int(std::ceil((view.height() - shown.top()) / sy)), 0, picture.height());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace Platform::ViewZoom
