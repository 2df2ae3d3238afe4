// SPDX-License-Identifier: MIT
// Small pictures written through libpng and libjpeg themselves, for the cases Qt's writers
// cannot make: transparency chunks of every colour type, progressive scans, markers.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace Fixtures {

struct PngRecipe
{
    int width = 8;
    int height = 6;
    int depth = 8;
    int colorType = 2; // PNG's numbering: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    bool interlaced = false;
    bool transparentColor = false; // a tRNS chunk (the colour below, or palette entry 0)
    uint16_t trnsGray = 0;
    uint16_t trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
    bool srgb = false; // an sRGB chunk
    double gamma = 0; // a gAMA chunk when positive
    bool chromaticities = false; // a cHRM chunk (Display P3's primaries, D65)
    // The sample value of channel c at (x, y), within the bit depth.
    std::function<uint16_t(int x, int y, int c)> sample;
};

// A PNG file as libpng writes it.
QByteArray Png(const PngRecipe& recipe);

struct JpegRecipe
{
    int width = 32;
    int height = 24;
    bool gray = false;
    bool cmyk = false; // four channels, Adobe's inverted CMYK as Photoshop writes it
    bool progressive = false;
    QByteArray exif; // written as an APP1 "Exif" marker when not empty (from the TIFF header on)
    QByteArray icc; // written as APP2 profile markers when not empty
    QByteArray xmp; // written as an APP1 XMP marker when not empty
};

// A JPEG of smooth gradients, as libjpeg writes it.
QByteArray Jpeg(const JpegRecipe& recipe);

// A progressive JPEG (RGB, or CMYK when cmyk) whose last scan is repeated `copies` more times
// before its end marker.
QByteArray JpegWithRepeatedScans(int copies, bool cmyk = false);

// An EXIF block (TIFF header, IFD0 with the orientation tag) saying `orientation`.
QByteArray ExifWithOrientation(int orientation);

} // namespace Fixtures
