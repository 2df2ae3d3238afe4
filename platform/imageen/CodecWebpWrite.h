// Stands in for the image library's WebP writer.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The lossy setting: what photo editors offer by default (GIMP's 90), libwebp's photo
// preset, method 4 (its default trade of time against size).
constexpr float kWebpQuality = 90;
constexpr int kWebpMethod = 4;
// The lossless effort: libwebp's preset 3 (method 3) makes a 24-MP photograph 30 % smaller
// than preset 0 in 2.5 times less time than cwebp's default (method 4), see bench/README.md.
constexpr int kWebpLosslessPreset = 3;

// The picture as a WebP file (libwebp, its multi-threaded encoding on): lossy at the setting
// above, lossless when info.lossless asks for it; alpha is kept. Empty with error set when the
// picture is larger than WebP allows (16383 pixels a side) or encoding fails.
QByteArray EncodeWebp(const QImage& image, const TPictureInfo& info, QString& error);

} // namespace Platform
