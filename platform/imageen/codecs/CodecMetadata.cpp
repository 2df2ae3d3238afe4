// Stands in for the image library's EXIF, XMP and ICC reading and writing.
// SPDX-License-Identifier: MIT
#include "CodecMetadata.h"

#include "CodecFormats.h"
#include "CodecLog.h"
#include "IccChunks.h"
#include "Orientation.h"

#include <QXmlStreamReader>

#include <mutex>

// exiv2 0.27 hands its objects out in std::auto_ptr, deprecated since C++11.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

namespace Platform {

namespace {

void exivMessage(int level, const char* text)
{
    if (level >= Exiv2::LogMsg::warn)
        qCDebug(codecLog, "exiv2: %s", text);
}

// The XMP toolkit's namespace registry is shared by every thread that reads or writes XMP.
void lockXmp(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

void initialiseExiv2()
{
    static std::once_flag once;
    static std::recursive_mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
        Exiv2::LogMsg::setHandler(exivMessage);
    });
}

const Exiv2::byte* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const Exiv2::byte*>(data.constData());
}

QByteArray fromBlob(const Exiv2::Blob& blob)
{
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

bool fits(qsizetype size, const char* what)
{
    if (size <= kMaxMetadataBytes)
        return true;
    qCWarning(codecLog, "The picture's %s (%lld bytes) is too large and is left out", what, qlonglong(size));
    return false;
}

// The block from its TIFF header on, however the container wrapped it.
QByteArray tiffHeaderOn(const QByteArray& exif)
{
    if (exif.startsWith("II*") || exif.startsWith("MM\0*"))
        return exif;
    for (const QByteArray& header : { QByteArray("II*\0", 4), QByteArray("MM\0*", 4) }) {
        const qsizetype at = exif.indexOf(header);
        if (at >= 0 && at <= 16)
            return exif.mid(at);
    }
    return {};
}

bool decodeExif(const QByteArray& exif, Exiv2::ExifData& data)
{
    const QByteArray tiff = tiffHeaderOn(exif);
    if (tiff.isEmpty())
        return false;
    try {
        Exiv2::ExifParser::decode(data, bytesOf(tiff), uint32_t(tiff.size()));
        return true;
    } catch (const std::exception& e) {
        qCWarning(codecLog, "The picture's EXIF block is damaged and is left out: %s", e.what());
        return false;
    }
}

QByteArray encodeExif(const Exiv2::ExifData& data)
{
    if (data.empty())
        return {};
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    return fromBlob(blob);
}

bool isXml(const QByteArray& xmp)
{
    QXmlStreamReader reader(xmp);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

QByteArray exifFromImage(Exiv2::Image& image)
{
    if (image.exifData().empty())
        return {};
    // Encoding keeps what a JPEG records: a TIFF's strip and sample tags describe that file's
    // pixels only and are left out.
    return encodeExif(image.exifData());
}

// exiv2's type for the formats whose metadata it reads, none for the others: it tells a
// format by the content alone and would take, say, a Targa with "ftyp" at byte 4 for a
// QuickTime film. HEIF, AVIF and JPEG XL bring theirs from their own libraries.
int exivTypeOf(int fileType)
{
    switch (fileType) {
    case ioJPEG:
        return Exiv2::ImageType::jpeg;
    case ioPNG:
        return Exiv2::ImageType::png;
    case ioTIFF:
        return Exiv2::ImageType::tiff;
    case ioWebP:
        return Exiv2::ImageType::webp;
    case ioPSD:
        return Exiv2::ImageType::psd;
    case ioJP2:
        return Exiv2::ImageType::jp2;
    default:
        return Exiv2::ImageType::none;
    }
}

} // namespace

void ReadMetadata(const QByteArray& file, int fileType, TPictureInfo& info)
{
    if (file.isEmpty() || (!info.exif.isEmpty() && !info.xmp.isEmpty() && !info.icc.isEmpty()))
        return;
    const int type = exivTypeOf(fileType);
    if (type == Exiv2::ImageType::none)
        return;
    initialiseExiv2();
    try {
        // Only exiv2's reader of the decoded format parses the bytes.
        if (Exiv2::ImageFactory::getType(bytesOf(file), long(file.size())) != type) {
            qCDebug(codecLog, "No metadata read: exiv2 takes the content for another format");
            return;
        }
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytesOf(file), long(file.size()));
        if (!image.get())
            return;
        image->readMetadata();
        if (info.exif.isEmpty()) {
            const QByteArray exif = exifFromImage(*image);
            if (fits(exif.size(), "EXIF block"))
                info.exif = exif;
        }
        if (info.xmp.isEmpty() && !image->xmpPacket().empty()) {
            const QByteArray xmp = QByteArray::fromStdString(image->xmpPacket());
            if (!isXml(xmp))
                qCWarning(codecLog, "The picture's XMP packet is not XML and is left out");
            else if (fits(xmp.size(), "XMP packet"))
                info.xmp = xmp;
        }
        if (info.icc.isEmpty() && image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            if (fits(qsizetype(icc->size_), "ICC profile"))
                info.icc = QByteArray(reinterpret_cast<const char*>(icc->pData_), qsizetype(icc->size_));
        }
    } catch (const std::exception& e) {
        // Formats exiv2 does not know land here too; the picture itself is unaffected.
        qCDebug(codecLog, "No metadata read: %s", e.what());
    }
}

int XmpOrientation(const QByteArray& xmp)
{
    QXmlStreamReader reader(xmp);
    const QString tiffNs = QStringLiteral("http://ns.adobe.com/tiff/1.0/");
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString text;
        if (reader.namespaceUri() == tiffNs && reader.name() == QLatin1String("Orientation"))
            text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        else
            text = reader.attributes().value(tiffNs, QStringLiteral("Orientation")).toString();
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (ok)
            return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

int StoredOrientation(const TPictureInfo& info)
{
    const QByteArray tiff = tiffHeaderOn(info.exif);
    if (!tiff.isEmpty() && ExifHasOrientation(tiff))
        return ExifOrientation(tiff);
    return info.xmp.isEmpty() ? 1 : XmpOrientation(info.xmp);
}

TPictureInfo MetadataForSaving(const TPictureInfo& info)
{
    initialiseExiv2();
    TPictureInfo saving = info;
    if (!info.exif.isEmpty()) {
        Exiv2::ExifData data;
        saving.exif.clear();
        if (decodeExif(info.exif, data)) {
            try {
                Exiv2::ExifThumb(data).erase();
                const auto orientation = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
                if (orientation != data.end())
                    orientation->setValue("1");
                saving.exif = encodeExif(data);
            } catch (const std::exception& e) {
                qCWarning(codecLog, "The picture's EXIF block cannot be written and is left out: %s", e.what());
            }
        }
    }
    if (!info.xmp.isEmpty() && XmpOrientation(info.xmp) != 1) {
        Exiv2::XmpData data;
        std::string packet;
        if (Exiv2::XmpParser::decode(data, info.xmp.toStdString()) == 0) {
            data["Xmp.tiff.Orientation"] = "1";
            if (Exiv2::XmpParser::encode(packet, data) == 0)
                saving.xmp = QByteArray::fromStdString(packet);
        }
        if (packet.empty()) {
            qCWarning(codecLog, "The picture's XMP packet cannot be updated and is left out");
            saving.xmp.clear();
        }
    }
    return saving;
}

namespace {

QByteArray embedWithExiv2(const QByteArray& encoded, const TPictureInfo& info)
{
    if (info.exif.isEmpty() && info.xmp.isEmpty() && info.icc.isEmpty())
        return encoded;
    initialiseExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytesOf(encoded), long(encoded.size()));
        if (!image.get())
            return encoded;
        image->readMetadata();
        Exiv2::ExifData exif;
        if (!info.exif.isEmpty() && decodeExif(info.exif, exif))
            image->setExifData(exif);
        if (!info.xmp.isEmpty()) {
            image->setXmpPacket(info.xmp.toStdString());
            image->writeXmpFromPacket(true);
        }
        if (!info.icc.isEmpty()) {
            Exiv2::DataBuf profile(bytesOf(info.icc), long(info.icc.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        const Exiv2::DataBuf out = io.read(long(io.size()));
        io.close();
        if (out.size_ <= 0)
            throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
        return QByteArray(reinterpret_cast<const char*>(out.pData_), qsizetype(out.size_));
    } catch (const std::exception& e) {
        qCWarning(codecLog, "The picture is saved without its metadata: %s", e.what());
        return encoded;
    }
}

} // namespace

QByteArray EmbedMetadata(const QByteArray& encoded, const TPictureInfo& info, QSize size)
{
    // exiv2 0.27 writes PNG profiles without the name libpng requires and WebP profiles under
    // the wrong chunk name: those two get theirs from IccChunks instead.
    const bool png = encoded.startsWith("\x89PNG");
    const bool webp = encoded.startsWith("RIFF") && encoded.mid(8, 4) == "WEBP";
    if (!png && !webp)
        return embedWithExiv2(encoded, info);
    TPictureInfo rest = info;
    rest.icc.clear();
    QByteArray written = embedWithExiv2(encoded, rest);
    if (info.icc.isEmpty())
        return written;
    QByteArray profiled = png ? PngWithIcc(written, info.icc) : WebpWithIcc(written, info.icc, size);
    if (profiled.isEmpty()) {
        qCWarning(codecLog, "The picture is saved without its colour profile");
        return written;
    }
    return profiled;
}

} // namespace Platform

#pragma GCC diagnostic pop
