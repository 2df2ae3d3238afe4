// Stands in for the image library's codecs of the formats Qt lacks, over ImageMagick.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// ImageMagick's own limits on this system (its policy); pictures past them go through Qt.
bool FitsMagickLimits(QSize size);

// Decodes data with the coder magickName (empty: ImageMagick's own detection). A null image
// and the reason in error on failure.
QImage MagickDecode(const QByteArray& data, const QByteArray& magickName, QString& error);
// Encodes image with the coder magickName. Empty bytes and the reason in error on failure.
QByteArray MagickEncode(const QImage& image, const QByteArray& magickName, QString& error);

} // namespace Platform
