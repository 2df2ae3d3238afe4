// Stands in for the image library's table of file types and their codecs.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecReadOutcome.h"
#include "PictureInfo.h"

#include <QByteArray>
#include <QFlags>
#include <QImage>
#include <QString>
#include <QStringList>

class QIODevice;

namespace Platform {

// File-type numbers. 0/1/2/3/5/8/31/34 are fixed; the others are ours and stay stable.
enum TIOFileType : int {
    ioUnknown = 0,
    ioTIFF = 1,
    ioGIF = 2,
    ioJPEG = 3,
    ioPCX = 4,
    ioBMP = 5,
    ioICO = 6,
    ioPNG = 8,
    ioTGA = 10,
    ioPXM = 11,
    ioJP2 = 13,
    ioJ2K = 14,
    ioWBMP = 16,
    ioPS = 17,
    ioPDF = 18,
    ioDCX = 19,
    ioDICOM = 22,
    ioPSD = 23,
    ioHDP = 24,
    ioIEN = 26,
    ioAVI = 27,
    ioSVG = 31,
    ioDDS = 33,
    ioWebP = 34,
    ioICNS = 40,
    ioXBM = 41,
    ioXPM = 42,
    ioMNG = 43,
    ioCUR = 44,
    ioHEIF = 45,
    ioAVIF = 46,
    ioJXL = 47,
};

// Which library reads or writes a format.
enum class TCodecLibrary { None, Qt, Magick, Own };

// What a format's file keeps of a picture when this program writes it.
enum class TCodecCap {
    Alpha = 1 << 0, // transparency
    Deep = 1 << 1, // 16 bits a channel
    Metadata = 1 << 2, // EXIF, XMP and the ICC profile, embedded by exiv2 after encoding
    OrientsItself = 1 << 3, // the reader turns the picture upright from the container's own rotation
    Lossless = 1 << 4, // every pixel read back as written
};
Q_DECLARE_FLAGS(TCodecCaps, TCodecCap)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCodecCaps)

struct TDecoded;

// What an encoder is told besides the picture: the source's facts and the target's extension
// (some formats have variants by name: eps, pgm).
struct TEncodeContext
{
    const TPictureInfo& info;
    QString extension;
};

// How an encoder ended: false with the reason in error.
struct TWriteOutcome
{
    bool written = false;
    QString error;
};

// One format, declared once in its own file under codecs/ and listed in CodecRegistry.cpp.
struct TCodecFormat
{
    int fileType = ioUnknown;
    QStringList extensions {}; // lower case, without the dot; the first is the usual one
    QStringList mimeTypes {}; // the desktop file's MimeType list is made of these
    QString filter {}; // the dialogs' entry: its description and file masks
    QByteArray qtName {}; // the Qt image-format name, when Qt knows the format
    QByteArray magickName {}; // the ImageMagick coder, when it knows the format
    TCodecLibrary reader = TCodecLibrary::None;
    TCodecLibrary writer = TCodecLibrary::None;
    TCodecCaps caps {};
    // How a file of a format Qt's detection does not know begins: the bytes it starts with, or
    // a test of its header where a fixed start does not tell.
    QByteArray magic {};
    bool (*sniff)(const QByteArray& head) = nullptr;
    // Our own reader (reader Own, or the fast path of a Qt format).
    TReadOutcome (*decode)(const QByteArray& bytes, TDecoded& out) = nullptr;
    // Our own writer (writer Own, or our replacement of Qt's); the others go through the library.
    TWriteOutcome (*encode)(const QImage& image, QIODevice* device, const TEncodeContext& context) = nullptr;
};

// Every format the program knows, one entry each, in the save dialog's order.
const QList<TCodecFormat>& CodecFormats();
// Whether this build can write the format (a Qt writer needs its plugin at run time).
bool CanWrite(const TCodecFormat& format);
// The brands of an ISO media file's "ftyp" box (HEIF, AVIF); empty for any other file.
QList<QByteArray> IsoBrands(const QByteArray& head);
// An encoder's bytes into the device, or its error when it made none.
TWriteOutcome WriteEncoded(QIODevice* device, const QByteArray& bytes, const QString& error);
// The format of an extension (without its dot, any case); nullptr when none.
const TCodecFormat* CodecOfExtension(const QString& extension);
// The format of a file-type number; nullptr when none.
const TCodecFormat* CodecOfFileType(int fileType);
// The extension of a path, without its dot ("" when there is none).
QString ExtensionOf(const QString& fileName);

// The file type from the header of the data at the device's current position (Qt's own
// detection, then the magic numbers of the formats only ImageMagick reads); the position is
// put back. ioUnknown when nothing matches.
int DetectFileType(QIODevice* device);

} // namespace Platform
