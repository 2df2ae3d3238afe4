// Stands in for the image library's reader/writer object.
// SPDX-License-Identifier: MIT
#include "ImageEnIO.h"

#include "rtl/Exceptions.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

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

TIEBitmap& TImageEnIO::bitmap()
{
    if (!m_bitmap)
        throw Exception(QStringLiteral("No bitmap attached"));
    return *m_bitmap;
}

void TImageEnIO::LoadFromFile(const QString& fileName)
{
    RaiseDecoderAllocationLimit();
    TIEBitmap& target = bitmap();
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, reader.errorString()));
    target.Assign(image);
    target.FileName = QFileInfo(fileName).absoluteFilePath();
    if (OnAfterLoad)
        OnAfterLoad();
}

void TImageEnIO::LoadFromDevice(QIODevice* device, const QByteArray& format)
{
    RaiseDecoderAllocationLimit();
    TIEBitmap& target = bitmap();
    QImageReader reader(device, format);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringLiteral("Cannot read the picture: %1").arg(reader.errorString()));
    target.Assign(image);
    target.FileName.clear();
    if (OnAfterLoad)
        OnAfterLoad();
}

void TImageEnIO::SaveToFile(const QString& fileName)
{
    const TIEBitmap& source = bitmap();
    QImageWriter writer(fileName);
    if (!writer.write(source.Image()))
        throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, writer.errorString()));
}

} // namespace Platform
