// SPDX-License-Identifier: MIT
#pragma once

#include "rtl/Types.h"

#include <QString>

namespace Korvex::TRectHelper {

using Platform::TRect;

// Left -= valueL, Top -= valueT, Right += valueR, Bottom += valueB; returns the changed rectangle.
TRect Inflate(TRect& rect, int valueL, int valueT, int valueR, int valueB);
// Left += valueL, Top += valueT, Right -= valueR, Bottom -= valueB; returns the changed rectangle.
TRect Deflate(TRect& rect, int valueL, int valueT, int valueR, int valueB);

// "(Left,Top) WidthxHeight", for example (0,120) 800x60.
QString ToString(const TRect& rect);
// Sets the rectangle from its text form; any other text clears it.
void FromString(TRect& rect, const QString& value);
void Clear(TRect& rect);

} // namespace Korvex::TRectHelper
