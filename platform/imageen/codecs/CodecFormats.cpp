// Stands in for the image library's table of file types and their codecs.
// SPDX-License-Identifier: MIT
#include "CodecFormats.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace Platform {

namespace {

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

} // namespace

bool CanWrite(const TCodecFormat& format)
{
    if (format.encode || format.writer == TCodecLibrary::Magick)
        return true;
    return format.writer == TCodecLibrary::Qt && QImageWriter::supportedImageFormats().contains(format.qtName);
}

QList<QByteArray> IsoBrands(const QByteArray& head)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return {};
    const qsizetype boxSize = std::min<qsizetype>(
        head.size(), qsizetype(quint8(head[0])) << 24 | quint8(head[1]) << 16 | quint8(head[2]) << 8 | quint8(head[3]));
    QList<QByteArray> brands { head.mid(8, 4) };
    for (qsizetype at = 16; at + 4 <= boxSize; at += 4)
        brands << head.mid(at, 4);
    return brands;
}

TWriteOutcome WriteEncoded(QIODevice* device, const QByteArray& bytes, const QString& error)
{
    if (bytes.isEmpty())
        return { false, error };
    if (device->write(bytes) != bytes.size())
        return { false, device->errorString() };
    return { true, {} };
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
        // The formats Qt does not detect, by their magic numbers, in the registry's order.
        const QByteArray head = device->peek(132);
        device->seek(start);
        for (const TCodecFormat& format : CodecFormats())
            if ((!format.magic.isEmpty() && head.startsWith(format.magic))
                || (format.sniff && format.sniff(head)))
                return format.fileType;
    }
    return fileType;
}

} // namespace Platform
