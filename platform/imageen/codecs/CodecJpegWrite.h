// Stands in for the image library's JPEG writer with its quality and subsampling parameters.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The quality a JPEG is written at when neither the user nor the source chose one.
constexpr int kDefaultJpegQuality = 92;

// The quality a lossy writer of another format uses: the user's choice, else fallback (the
// writer's own default; a JPEG's quality says nothing about another codec's scale).
int WriteQuality(const TPictureInfo& info, int fallback);
// The quality the JPEG writer uses: the user's choice, else the JPEG source's, else 92.
int JpegWriteQuality(const TPictureInfo& info);

// The picture as a baseline JPEG through TurboJPEG, at JpegWriteQuality(info) and the source's
// chroma subsampling (4:2:0 when unknown); a Grayscale8 picture as a grey JPEG. Alpha is
// dropped: the store composes a transparent picture over white first. Empty with error on failure.
QByteArray JpegEncode(const QImage& image, const TPictureInfo& info, QString& error);

} // namespace Platform
