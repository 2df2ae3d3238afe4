// Stands in for the image library's PNG writer.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace Platform {

// Writes image as a PNG in its deepest form (PngWriteLayout: grey, grey with alpha, RGB or RGBA,
// 16 bits a sample where the picture has more than 8) with its resolution; the
// picture data is compressed on all worker threads (ParallelDeflate), in blocks of about a
// megabyte, each written the way that suits it (bench/README.md has the measurements): rows
// that mostly repeat their pixels (screenshots, drawings) unfiltered and deflated with a full
// search, other rows (photographs) with the filter heuristic and run-length deflate.
// Profiles and other metadata are the saver's metadata step. False with error set when
// writing or memory fails.
bool WritePng(const QImage& image, QIODevice* device, QString& error);
// The same into memory; empty with error set on failure.
QByteArray PngEncode(const QImage& image, QString& error);

} // namespace Platform
