// SPDX-License-Identifier: MIT
// Pictures the suites build their cases from, each made the same way wherever it is used.
#pragma once

#include <QByteArray>
#include <QImage>

namespace TestPictures {

// An RGB888 picture whose every row differs, so that moved or lost rows show; another seed
// shifts the red channel and gives another picture of the same kind.
QImage rowPicture(int w, int h, int seed = 0);

// Pixels that differ from their neighbours: every byte of each row's pixels from a linear
// congruential sequence started at `seed`, so that the same seed gives the same picture.
QImage noisePicture(int w, int h, quint32 seed, QImage::Format format = QImage::Format_RGB888);

// The picture as a PNG file written by Qt's own writer.
QByteArray pngBytes(const QImage& image);

// The picture as the viewer must show a file that stores `stored` with this EXIF orientation
// (1 to 8), straight from the TIFF definition of where the stored 0th row and 0th column go.
QImage orientedAsDefined(const QImage& stored, int orientation);

// The largest difference of any channel, alpha included, between two pictures compared as
// 32-bit ARGB; 256 when their sizes differ.
int largestChannelDifference(const QImage& a, const QImage& b);

} // namespace TestPictures
