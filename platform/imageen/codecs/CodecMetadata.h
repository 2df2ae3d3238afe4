// Stands in for the image library's EXIF, XMP and ICC reading and writing.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QSize>

namespace Platform {

// The largest EXIF block, XMP packet or ICC profile taken from a file; larger ones are left
// out with a diagnostic (real ones stay far below: JPEG holds at most 64 KiB per segment).
constexpr qsizetype kMaxMetadataBytes = qsizetype(16) * 1024 * 1024;

// Fills the members of info that are still empty with the EXIF block (from its TIFF header
// on, without the picture-structure tags of a TIFF's first directory), the XMP packet and the
// ICC profile of the file's bytes, decoded as fileType: JPEG, PNG, TIFF, WebP, PSD and JPEG
// 2000, when exiv2 takes the bytes for that same format; other formats are left alone. A
// damaged or oversized block is left out with a diagnostic; nothing here fails the read.
void ReadMetadata(const QByteArray& file, int fileType, TPictureInfo& info);

// The tiff:Orientation of an XMP packet (attribute or element), 1 when it has none or the
// packet is not XML.
int XmpOrientation(const QByteArray& xmp);

// The orientation a picture is stored in, 1-8: the EXIF tag when the block has one, else the
// XMP property.
int StoredOrientation(const TPictureInfo& info);

// The metadata as a saved, already upright picture carries it: EXIF with orientation 1 and
// without its thumbnail (which would show the picture as it was), XMP with orientation 1. A
// block that cannot be parsed is dropped with a diagnostic.
TPictureInfo MetadataForSaving(const TPictureInfo& info);

// The encoded file (JPEG, PNG, TIFF or WebP) of a picture of size with the EXIF, XMP and ICC
// of info written in place of its own. What cannot be written is left out with a diagnostic;
// the file itself is always returned.
QByteArray EmbedMetadata(const QByteArray& encoded, const TPictureInfo& info, QSize size);

} // namespace Platform
