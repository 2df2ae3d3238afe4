// Stands in for the image library's table of file types and their codecs.
// SPDX-License-Identifier: MIT
#include "CodecFormats.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>

namespace Platform {

namespace {

using L = TCodecLibrary;

QList<TCodecFormat> buildFormats()
{
    return {
        { ioPNG, { "png" }, "png", "PNG", L::Qt, L::Qt },
        { ioJPEG, { "jpg", "jpeg", "jpe", "jif", "jfif" }, "jpeg", "JPEG", L::Qt, L::Qt },
        // RLE-compressed bitmaps are read; writing always stores them uncompressed.
        { ioBMP, { "bmp", "dib", "rle" }, "bmp", "BMP", L::Qt, L::Qt },
        // Fax files are kept as TIFF, the container the program writes them in. TIFF has no
        // ImageMagick fallback: its coder installs itself as libtiff's process-wide error
        // handler, which Qt's TIFF reader shares, and that handler aborts the program on the
        // next error Qt's reader meets once an ImageMagick TIFF read has ended. Both read
        // through libtiff, so the fallback would add no variants anyway.
        { ioTIFF, { "tif", "tiff", "fax", "g3f", "g3n" }, "tiff", "", L::Qt, L::Qt },
        { ioGIF, { "gif" }, "gif", "GIF", L::Qt, L::Magick },
        { ioDICOM, { "dcm", "dicom", "dic", "v2" }, "", "DCM", L::Magick, L::None },
        { ioIEN, { "ien", "imageen", "lyr" }, "", "", L::None, L::None },
        { ioPSD, { "psd", "psb" }, "", "PSD", L::Magick, L::Magick },
        { ioSVG, { "svg", "svgz" }, "svg", "", L::Qt, L::Own },
        { ioPDF, { "pdf", "pdfa", "epdf" }, "", "", L::None, L::Qt },
        { ioPS, { "ps", "eps" }, "", "", L::None, L::Own },
        { ioJP2, { "jp2" }, "", "JP2", L::Magick, L::Magick },
        { ioJ2K, { "j2k", "jpc", "j2c" }, "", "J2K", L::Magick, L::Magick },
        { ioHDP, { "hdp", "wdp", "jxr" }, "", "", L::None, L::None },
        { ioICO, { "ico" }, "ico", "ICO", L::Qt, L::Qt },
        { ioPCX, { "pcx" }, "", "PCX", L::Magick, L::Magick },
        // Qt's Targa reader turns bottom-up pictures over and loses grey with alpha: our own
        // reads them; Qt's name stays for the detection from the content.
        { ioTGA, { "tga", "targa", "vda", "icb", "vst" }, "tga", "TGA", L::Own, L::Magick },
        { ioPXM, { "ppm", "pgm", "pbm", "pxm" }, "ppm", "PNM", L::Qt, L::Qt },
        { ioWBMP, { "wbmp" }, "wbmp", "WBMP", L::Qt, L::Qt },
        { ioDCX, { "dcx" }, "", "DCX", L::Magick, L::Magick },
        { ioDDS, { "dds" }, "", "DDS", L::Magick, L::Magick },
        { ioAVI, { "avi" }, "", "", L::None, L::None },
        { ioWebP, { "webp" }, "webp", "WEBP", L::Qt, L::Qt },
        { ioICNS, { "icns" }, "icns", "", L::Qt, L::Qt },
        { ioXBM, { "xbm" }, "xbm", "", L::Qt, L::Qt },
        { ioXPM, { "xpm" }, "xpm", "", L::Qt, L::Qt },
        { ioMNG, { "mng" }, "mng", "", L::Qt, L::None },
        { ioCUR, { "cur" }, "cur", "", L::Qt, L::Qt },
        { ioHEIF, { "heic", "heif", "hif" }, "", "", L::Own, L::None },
        { ioAVIF, { "avif" }, "", "", L::Own, L::Own },
        { ioJXL, { "jxl" }, "", "", L::Own, L::Own },
    };
}

int fileTypeOfQtName(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    if (lower == "jpg")
        return ioJPEG;
    if (lower == "tif")
        return ioTIFF;
    if (lower == "pbm" || lower == "pgm" || lower == "ppm")
        return ioPXM;
    if (lower == "svgz")
        return ioSVG;
    for (const TCodecFormat& format : CodecFormats())
        if (!format.qtName.isEmpty() && format.qtName == lower)
            return format.fileType;
    return ioUnknown;
}

// HEIF and AVIF: an ISO media file whose "ftyp" box names an image brand, AVIF when the
// major or a compatible brand is one of AVIF's.
int fileTypeOfBrand(const QByteArray& head)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return ioUnknown;
    const qsizetype boxSize = std::min<qsizetype>(
        head.size(), qsizetype(quint8(head[0])) << 24 | quint8(head[1]) << 16 | quint8(head[2]) << 8 | quint8(head[3]));
    QList<QByteArray> brands { head.mid(8, 4) };
    for (qsizetype at = 16; at + 4 <= boxSize; at += 4)
        brands << head.mid(at, 4);
    if (brands.contains("avif") || brands.contains("avis"))
        return ioAVIF;
    for (const char* brand : { "heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1" })
        if (brands.contains(brand))
            return ioHEIF;
    return ioUnknown;
}

// Magic numbers of the formats Qt does not read.
int fileTypeOfMagic(const QByteArray& head)
{
    const auto at = [&head](int offset, const char* bytes, int length) {
        return head.size() >= offset + length && head.mid(offset, length) == QByteArray(bytes, length);
    };
    if (at(0, "8BPS", 4))
        return ioPSD;
    if (at(0, "DDS ", 4))
        return ioDDS;
    if (at(0, "\xB1\x68\xDE\x3A", 4))
        return ioDCX;
    if (at(0, "\x00\x00\x00\x0CjP  \r\n\x87\n", 12))
        return ioJP2;
    if (at(0, "\xFF\x4F\xFF\x51", 4))
        return ioJ2K;
    if (at(128, "DICM", 4))
        return ioDICOM;
    if (const int isobmff = fileTypeOfBrand(head); isobmff != ioUnknown)
        return isobmff;
    if (at(0, "\xFF\x0A", 2) || at(0, "\x00\x00\x00\x0CJXL \r\n\x87\n", 12))
        return ioJXL;
    // PCX: manufacturer 10, version 0-5, encoding 1, 1/2/4/8 bits per plane.
    if (head.size() >= 4 && head[0] == '\x0A' && quint8(head[1]) <= 5 && head[2] == '\x01'
        && QByteArray("\x01\x02\x04\x08").contains(head[3]))
        return ioPCX;
    return ioUnknown;
}

} // namespace

const QList<TCodecFormat>& CodecFormats()
{
    static const QList<TCodecFormat> formats = buildFormats();
    return formats;
}

const TCodecFormat* CodecOfExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower.isEmpty())
        return nullptr;
    for (const TCodecFormat& format : CodecFormats())
        if (format.extensions.contains(lower))
            return &format;
    return nullptr;
}

const TCodecFormat* CodecOfFileType(int fileType)
{
    for (const TCodecFormat& format : CodecFormats())
        if (format.fileType == fileType)
            return &format;
    return nullptr;
}

QString ExtensionOf(const QString& fileName)
{
    return QFileInfo(fileName).suffix();
}

int DetectFileType(QIODevice* device)
{
    if (!device || !device->isReadable())
        return ioUnknown;
    const qint64 start = device->pos();
    int fileType = fileTypeOfQtName(QImageReader::imageFormat(device));
    device->seek(start);
    if (fileType == ioUnknown) {
        fileType = fileTypeOfMagic(device->peek(132));
        device->seek(start);
    }
    return fileType;
}

} // namespace Platform
