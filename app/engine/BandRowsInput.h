// SPDX-License-Identifier: MIT
#pragma once

#include "BandStretch.h"

#include <QString>

namespace Quorrel {

// A band typed as its first row and its height, held within a picture of pictureHeight rows.
// `reason` tells why the rows differ from what was typed; it is empty when they do not.
struct TypedBand
{
    BandRows rows;
    QString reason;
};

// A new first row: the band keeps its height and moves, up to where it ends at the last row.
TypedBand BandFromFirstRow(int first, int height, int pictureHeight);
// A new height: the band keeps its first row and grows or shrinks, down to the last row.
TypedBand BandFromHeight(int first, int height, int pictureHeight);

// What is said of a band stretched to scale percent that keeps no row.
QString NoRowLeft(int scale);

} // namespace Quorrel
