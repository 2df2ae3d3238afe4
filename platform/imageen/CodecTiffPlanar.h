// Stands in for the image library's reader of TIFF pictures stored plane by plane.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the TIFF data holds 16-bit RGB or RGBA samples stored in separate planes, which
// Qt's TIFF reader garbles; other TIFFs are left to it.
bool IsPlanar16BitTiff(const QByteArray& data);

// Whether the first picture of the TIFF data fits the decode budget as libtiff reads it: the
// 32-bit picture and the largest strip or tile of its samples (one for each plane read
// together), all from the header. Data libtiff cannot open passes (its readers fail on it);
// on refusal error names the claim.
bool TiffFitsDecodeBudget(const QByteArray& data, QString& error);

// Such a TIFF through libtiff, as stored (its orientation tag is left to the caller), with
// straight alpha when it has any. Null with error on failure.
QImage TiffPlanarDecode(const QByteArray& data, QString& error);

// libtiff's process-wide messages (those of Qt's TIFF reader) go to the codec log at debug
// level instead of straight to stderr: the reader's failure already says the file is bad.
// Once is enough; later calls do nothing.
void RouteTiffMessages();

} // namespace Platform
