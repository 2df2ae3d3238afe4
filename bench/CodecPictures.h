// SPDX-License-Identifier: MIT
// The pictures of codec_bench: a 6000 x 4000 photograph-like picture (24 MP) and a
// 12000 x 9000 one (108 MP), and their PNG and JPEG files as Qt's writers make them.
#pragma once

#include <QByteArray>
#include <QImage>

namespace BenchPictures {

enum Kind { Png24, Jpeg24, Jpeg108 };

// The 24-MP picture for Png24 and Jpeg24, the 108-MP one for Jpeg108; made once.
const QImage& Picture(int kind);
// The picture's file for the kind, encoded once by Qt's writer (JPEG quality 75).
const QByteArray& Encoded(int kind);
// "PNG 24 MP", "JPEG 24 MP", "JPEG 108 MP".
const char* Label(int kind);
bool IsPng(int kind);

} // namespace BenchPictures
