// SPDX-License-Identifier: MIT
#include "Korvex.VCL.Helpers.h"

#include "Korvex.Helpers.h"

#include <QStringList>

namespace Korvex::TRectHelper {

TRect Inflate(TRect& rect, int valueL, int valueT, int valueR, int valueB)
{
    rect.Left -= valueL;
    rect.Top -= valueT;
    rect.Right += valueR;
    rect.Bottom += valueB;
    return rect;
}

TRect Deflate(TRect& rect, int valueL, int valueT, int valueR, int valueB)
{
    return Inflate(rect, -valueL, -valueT, -valueR, -valueB);
}

QString ToString(const TRect& rect)
{
    return QStringLiteral("(%1,%2) %3x%4").arg(rect.Left).arg(rect.Top).arg(rect.Width()).arg(rect.Height());
}

void FromString(TRect& rect, const QString& value)
{
    QString text = value;
    text.remove(QLatin1Char('('));
    text.replace(QLatin1String(") "), QLatin1String(","));
    text.replace(QLatin1Char('x'), QLatin1Char(','));
    const QStringList parts = text.split(QLatin1Char(','));
    Clear(rect);
    if (parts.size() != 4)
        return;
    qint32 left = 0;
    qint32 top = 0;
    quint32 width = 0;
    quint32 height = 0;
    if (!TNativeIntHelper::TryParse(parts[0], left) || !TNativeIntHelper::TryParse(parts[1], top)
        || !TCardinalHelper2::TryParse(parts[2], width) || !TCardinalHelper2::TryParse(parts[3], height))
        return;
    const TRect parsed { left, top, int(qint64(left) + width), int(qint64(top) + height) };
    if (parsed.Width() > 0 && parsed.Height() > 0)
        rect = parsed;
}

void Clear(TRect& rect)
{
    rect = TRect();
}

} // namespace Korvex::TRectHelper

namespace Korvex {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    const qint64 half = (c > 0 ? c : -c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const qint64 magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
    return int(negative ? -magnitude : magnitude);
}

Platform::TRect Rect(int left, int top, QSize size)
{
    return { left, top, left + size.width(), top + size.height() };
}

} // namespace Korvex
