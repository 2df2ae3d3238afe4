// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace Platform {

// The arithmetic of a zoomed view: how large a picture is shown, where, and which of its
// pixels lie under a point. A picture `picture` pixels large is shown at `zoom` (1 = 100 %)
// in a view `view` pixels large; `origin` is the picture point at the view's top-left corner
// (both axes in picture pixels) when the picture is larger than the view.
namespace ViewZoom {

constexpr double kMinZoom = 1.0 / 64;
constexpr double kMaxZoom = 32.0;

// The zoom that shows all of the picture; never above 1 unless enlarge.
double Fit(QSize picture, QSize view, bool enlarge);
// The next zoom step up (direction > 0) or down from zoom: 100 % and its doublings and
// halvings, with a step of 1.5 times each between them (0.75, 1.5, 3 ...).
double Step(double zoom, int direction);
// The origin that keeps the picture point under `anchor` (a view point) in place when the zoom
// changes from `from` to `to`.
QPointF About(QPointF origin, double from, double to, QPointF anchor);
// The origin held so that the picture covers the view where it is larger than the view.
QPointF Clamp(QPointF origin, QSize picture, double zoom, QSize view);
// Where the picture is drawn in the view: centred along an axis where it is smaller than the
// view, else moved by the origin.
QRectF Shown(QPointF origin, QSize picture, double zoom, QSize view);
// The picture pixel (column or row) under a view coordinate, for a picture drawn from
// `shownStart` at `zoom`; may lie outside the picture.
int PixelAt(double viewCoordinate, double shownStart, double zoom);
// The picture pixels that are visible, whole pixels, within the picture.
QRect Visible(const QRectF& shown, QSize picture, QSize view);

} // namespace ViewZoom

} // namespace Platform
