// Stands in for the image library's readers of the variants the general readers get wrong.
// SPDX-License-Identifier: MIT
#include "CodecVariants.h"

#include "CodecBmp.h"
#include "CodecDds.h"
#include "CodecFormats.h"
#include "CodecIcns.h"
#include "CodecPbmPlain.h"
#include "CodecPcx.h"
#include "CodecPnmDeep.h"
#include "CodecTiffPlanar.h"

namespace Platform {

namespace {

struct TVariantReader
{
    int fileType;
    bool (*takes)(const QByteArray&);
    QImage (*decode)(const QByteArray&, QString&);
};

// Qt's TIFF reader garbles planes and refuses tiles of 16 bits, floats and odd depths, and
// tints L*a*b*; its BMP reader widens 16-bit channels by a shift and misplaces the pixels of
// OS/2 bitmaps of short palettes; its PBM reader wants blanks between P1 digits, its PGM and
// PPM readers reduce 16-bit samples to 8; its ICNS reader skips JPEG 2000 icons. ImageMagick
// shows one-bit PCX as a negative and knows no BC4, BC5 nor DX10 headers in DDS.
constexpr TVariantReader kReaders[] = {
    { ioTIFF, IsOwnTiffVariant, TiffVariantDecode },
    { ioBMP, IsOwnBmpVariant, BmpVariantDecode },
    { ioPXM, IsPlainPbm, PlainPbmDecode },
    { ioPXM, IsDeepPnm, DeepPnmDecode },
    { ioICNS, IcnsHasJpeg2000, IcnsDecode },
    { ioPCX, IsOneBitPcx, PcxOneBitDecode },
    { ioDDS, IsOwnDdsVariant, DdsVariantDecode },
};

} // namespace

bool DecodeVariant(int fileType, const QByteArray& bytes, QImage& image, QString& error)
{
    for (const TVariantReader& reader : kReaders)
        if (reader.fileType == fileType && reader.takes(bytes)) {
            image = reader.decode(bytes, error);
            return true;
        }
    return false;
}

} // namespace Platform
