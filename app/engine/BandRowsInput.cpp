// SPDX-License-Identifier: MIT
#include "BandRowsInput.h"

#include <algorithm>

namespace Quorrel {

namespace {

const QString kNoPicture = QStringLiteral("No picture is open");

} // namespace

TypedBand BandFromFirstRow(int first, int height, int pictureHeight)
{
    if (pictureHeight <= 0)
        return { {}, kNoPicture };
    TypedBand band;
    height = std::clamp(height, 1, pictureHeight);
    if (first < 0) {
        band.reason = QStringLiteral("The first row of the picture is row 0");
        first = 0;
    } else if (first > pictureHeight - height) {
        band.reason = QStringLiteral("A band of %1 rows ends at the last row, %2: it starts at row %3 at most")
                          .arg(height)
                          .arg(pictureHeight - 1)
                          .arg(pictureHeight - height);
        first = pictureHeight - height;
    }
    band.rows = { first, first + height };
    return band;
}

TypedBand BandFromHeight(int first, int height, int pictureHeight)
{
    if (pictureHeight <= 0)
        return { {}, kNoPicture };
    TypedBand band;
    first = std::clamp(first, 0, pictureHeight - 1);
    if (height < 1) {
        band.reason = QStringLiteral("A band holds at least one row");
        height = 1;
    } else if (height > pictureHeight - first) {
        const int left = pictureHeight - first;
        band.reason = QStringLiteral("A band from row %1 holds %2 at most: the last row is %3")
                          .arg(first)
                          .arg(left == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(left))
                          .arg(pictureHeight - 1);
        height = pictureHeight - first;
    }
    band.rows = { first, first + height };
    return band;
}

QString NoRowLeft(int scale)
{
    return QStringLiteral("at %1 percent no row of it would be left").arg(scale);
}

} // namespace Quorrel
