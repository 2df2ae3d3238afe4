// Stands in for the image library's table of file types and their codecs.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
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

struct TCodecFormat
{
    int fileType;
    QStringList extensions; // lower case, without the dot; the first is the usual one
    QByteArray qtName; // the Qt image-format name, when Qt knows the format
    QByteArray magickName; // the ImageMagick coder, when it knows the format
    TCodecLibrary reader;
    TCodecLibrary writer;
};

// Every format the program knows, one entry each.
const QList<TCodecFormat>& CodecFormats();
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
