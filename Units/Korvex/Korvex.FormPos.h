// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Korvex {

// Overrides of the desktop size when above 0.
extern int ForceScreenWidth;
extern int ForceScreenHeight;

// The size of the whole virtual desktop (all monitors) in device pixels.
int ScreenWidth();
int ScreenHeight();
QString CoordStr(int value);
// For example "3840x1080".
QString ScreenSizeStr();
// The settings section of the current screen configuration, for example "CONFIG.3840x1080".
QString ScreenConfigSection();

} // namespace Korvex
