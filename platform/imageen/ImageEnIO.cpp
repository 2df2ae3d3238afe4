// Stands in for the image library's reader/writer object.
// SPDX-License-Identifier: MIT
#include "ImageEnIO.h"

#include "CodecRead.h"
#include "CodecWrite.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <limits>
#include <new>
#include <mutex>
#include <unistd.h>

namespace Platform {

void RaiseDecoderAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const qint64 halfMemoryMB
            = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 2 / (1024 * 1024) : 0;
        const qint64 limit = std::max<qint64>(halfMemoryMB, QImageReader::allocationLimit());
        QImageReader::setAllocationLimit(int(std::min<qint64>(limit, std::numeric_limits<int>::max())));
    });
}

namespace {

// A decoder that runs out of memory on the way (past the checks of the claimed size) is a
// failed read like any other, so the caller's failure handling applies.
TDecoded decodeOrFail(QIODevice* device, int fileType)
{
    try {
        return DecodePicture(device, fileType);
    } catch (const std::bad_alloc&) {
        TDecoded failed;
        failed.error = QStringLiteral("Not enough memory to decode the picture");
        return failed;
    }
}

} // namespace

void RaiseReadFailure(const TStoreOutcome& failed)
{
    if (failed.kind == TStoreOutcome::Refused)
        throw EFOpenError(failed.message());
    throw Exception(failed.kind == TStoreOutcome::Cancelled ? QStringLiteral("The read was cancelled") : failed.message());
}

void TImageEnIO::AttachIEBitmap(TIEBitmap* bitmap)
{
    m_platformBitmap = nullptr;
    m_bitmap = bitmap;
}

void TImageEnIO::AttachBitmap(QImage* bitmap)
{
    if (!bitmap)
        throw EArgumentException(QStringLiteral("No bitmap to attach"));
    m_bitmap = nullptr;
    m_platformBitmap = bitmap;
}

void TImageEnIO::deliver(const QImage& image, const QString& fileName, const TPictureInfo& info)
{
    if (m_bitmap) {
        m_bitmap->Assign(image);
        m_bitmap->FileName = fileName;
        m_bitmap->Info = info;
    } else if (m_platformBitmap) {
        *m_platformBitmap = image;
    } else {
        throw Exception(QStringLiteral("No bitmap attached"));
    }
    if (OnAfterLoad)
        OnAfterLoad();
}

QImage TImageEnIO::source() const
{
    if (m_bitmap)
        return m_bitmap->Image();
    if (m_platformBitmap)
        return *m_platformBitmap;
    throw Exception(QStringLiteral("No bitmap attached"));
}

void TImageEnIO::LoadFromFile(const QString& fileName, int fileType)
{
    TReadOptions options;
    options.fileType = fileType;
    LoadFromFile(fileName, options);
}

void TImageEnIO::LoadFromFile(const QString& fileName, const TReadOptions& options)
{
    if (!m_bitmap && !m_platformBitmap)
        throw Exception(QStringLiteral("No bitmap attached"));
    const TReadPicture read = ReadPicture(fileName, options);
    if (!read.outcome.succeeded())
        RaiseReadFailure(read.outcome);
    m_lastFileType = read.fileType;
    deliver(read.image, read.outcome.fileName, read.info);
}

void TImageEnIO::LoadFromDevice(QIODevice* device, int fileType)
{
    RaiseDecoderAllocationLimit();
    if (!m_bitmap && !m_platformBitmap)
        throw Exception(QStringLiteral("No bitmap attached"));
    const TDecoded decoded = decodeOrFail(device, fileType);
    if (decoded.image.isNull())
        throw Exception(QStringLiteral("Cannot read the picture: %1").arg(decoded.error));
    m_lastFileType = decoded.fileType;
    deliver(decoded.image, QString(), decoded.info);
}

void TImageEnIO::LoadFromDevice(QIODevice* device, const QByteArray& qtFormat)
{
    const TCodecFormat* format = CodecOfExtension(QString::fromLatin1(qtFormat));
    LoadFromDevice(device, format ? format->fileType : ioUnknown);
}

void TImageEnIO::LoadFromStream(TStream& stream, int fileType)
{
    LoadFromDevice(stream.Device(), fileType);
}

void TImageEnIO::SaveToFile(const QString& fileName)
{
    SaveToFile(fileName, m_bitmap ? m_bitmap->Info : TPictureInfo {});
}

void TImageEnIO::SaveToFile(const QString& fileName, const TPictureInfo& info)
{
    const QImage picture = source();
    int fileType = ioJPEG;
    if (const TCodecFormat* format = CodecOfExtension(ExtensionOf(fileName)))
        fileType = format->fileType; // a known format without a writer is refused, not replaced
    else if (const TCodecFormat* last = CodecOfFileType(m_lastFileType);
             last && last->writer != TCodecLibrary::None)
        fileType = last->fileType;
    EncodePicture(picture, fileName, fileType, info);
}

} // namespace Platform
