// Stands in for the image library's PNG writer.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace Platform {

// The deflate level of saved PNGs, chosen by measurement (bench/README.md): with each row
// filtered by the filter that suits it, level 3 makes files about as small as level 6 (the
// usual default) at a third of its time; levels 1-2 save a little time for 8-15 % more bytes.
constexpr int kPngLevel = 3;

// Writes image as an 8-bit PNG (RGB, or RGBA when it has alpha) with its resolution; the
// picture data is compressed on all worker threads (ParallelDeflate). Profiles and other
// metadata are the saver's metadata step. False with error set when writing or memory fails.
bool WritePng(const QImage& image, QIODevice* device, QString& error, int level = kPngLevel);
// The same into memory; empty with error set on failure.
QByteArray PngEncode(const QImage& image, QString& error);

} // namespace Platform
