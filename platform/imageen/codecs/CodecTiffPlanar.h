// Stands in for the image library's reader of the TIFF variants Qt's reader does not take.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the TIFF data is a variant Qt's TIFF reader refuses or garbles: 16-bit samples in
// tiles or in separate planes, 9 to 15 bits a sample, 32-bit floats, CIE L*a*b*, or JPEG at
// more than 12 bits; other TIFFs are left to it.
bool IsOwnTiffVariant(const QByteArray& data);

// Whether the first picture of the TIFF data fits the decode budget as libtiff reads it: the
// 32-bit picture and the largest strip or tile of its samples (one for each plane read
// together), all from the header. Data libtiff cannot open passes (its readers fail on it);
// on refusal error names the claim.
bool TiffFitsDecodeBudget(const QByteArray& data, QString& error);

// Such a TIFF through libtiff, as stored (its orientation tag is left to the caller): integer
// samples scaled to 16 bits, floats from 0..1 (or SMinSampleValue..SMaxSampleValue) clamped
// to 16 bits, alpha straight, L*a*b* converted to 8-bit sRGB. Null with error on failure or
// for JPEG past 12 bits.
QImage TiffVariantDecode(const QByteArray& data, QString& error);

// libtiff's process-wide messages (those of Qt's TIFF reader) go to the codec log at debug
// level instead of straight to stderr: the reader's failure already says the file is bad.
// Once is enough; later calls do nothing.
void RouteTiffMessages();

} // namespace Platform
