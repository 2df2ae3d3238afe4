// SPDX-License-Identifier: MIT
#include "Korvex.FormPos.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cmath>

namespace Korvex {

int ForceScreenWidth = 0;
int ForceScreenHeight = 0;

namespace {

// The union of every monitor's area in device pixels: each monitor keeps its place and
// contributes its size times its own pixel ratio.
QRect virtualDesktop()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        desktop
            |= QRect(g.x(), g.y(), int(std::lround(g.width() * ratio)), int(std::lround(g.height() * ratio)));
    }
    return desktop;
}

} // namespace

int ScreenWidth()
{
    return ForceScreenWidth > 0 ? ForceScreenWidth : virtualDesktop().width();
}

int ScreenHeight()
{
    return ForceScreenHeight > 0 ? ForceScreenHeight : virtualDesktop().height();
}

QString CoordStr(int value)
{
    return QString::number(value);
}

QString ScreenSizeStr()
{
    return CoordStr(ScreenWidth()) + QLatin1Char('x') + CoordStr(ScreenHeight());
}

QString ScreenConfigSection()
{
    return QStringLiteral("CONFIG.") + ScreenSizeStr();
}

} // namespace Korvex
