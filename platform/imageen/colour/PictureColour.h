// Stands in for the image library's colour management of what the view shows.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

namespace Platform {

// A copy of image with its colours converted from the ICC profile of its colour space to the
// screen's (screenIcc; sRGB when that is empty), for painting only: the bitmap itself keeps
// the source's values, and its profile is what a save writes. image itself (shared) when it
// has no profile, its profile is sRGB's, or lcms2 cannot use the profile (a diagnostic says so
// once per profile). Alpha is kept; the result is in an 8-bit straight format.
QImage ToScreenColours(const QImage& image, const QByteArray& screenIcc = {});

} // namespace Platform
