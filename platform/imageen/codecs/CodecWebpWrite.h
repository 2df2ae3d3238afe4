// Stands in for the image library's WebP writer.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The lossy setting: the quality photo editors offer by default (GIMP's 90) with libwebp's
// photo preset, at effort (method) 2: against libwebp's default method 4 it takes a third of
// the time at 24 MP and an eighth at 124 MP, for files about 10 % larger (bench/README.md).
constexpr int kWebpQuality = 90;
constexpr int kWebpMethod = 2;
// The lossless effort: libwebp's preset 3 (method 3) makes a 24-MP photograph 30 % smaller
// than preset 0 in 2.5 times less time than cwebp's default (method 4), see bench/README.md.
constexpr int kWebpLosslessPreset = 3;

// The picture as a WebP file (libwebp, its multi-threaded encoding on): lossy at the setting
// above (or the user's quality), lossless when info.lossless asks for it; alpha is kept. Empty with error set when the
// picture is larger than WebP allows (16383 pixels a side) or encoding fails.
QByteArray EncodeWebp(const QImage& image, const TPictureInfo& info, QString& error);

} // namespace Platform
