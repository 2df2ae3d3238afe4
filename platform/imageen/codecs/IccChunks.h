// Stands in for the image library's writing of colour profiles into PNG and WebP files.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QSize>

namespace Platform {

// The PNG with an iCCP chunk holding icc (named "ICC Profile", deflated) right after its
// header, in place of any iCCP, sRGB or gAMA chunk it had; the PNG as it was when icc is made
// for other channels than the picture's (an RGB profile and a grey picture). Empty when the
// bytes are no PNG.
QByteArray PngWithIcc(const QByteArray& png, const QByteArray& icc);

// The WebP with an ICCP chunk holding icc after its VP8X chunk (made for a picture of size
// when the file has none), the VP8X's profile flag set and the RIFF size updated. Empty when
// the bytes are no WebP.
QByteArray WebpWithIcc(const QByteArray& webp, const QByteArray& icc, QSize size);

} // namespace Platform
