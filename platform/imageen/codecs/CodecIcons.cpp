// Stands in for the image library's choice of picture in icon files.
// SPDX-License-Identifier: MIT
#include "CodecIcons.h"

#include "CodecLimits.h"
#include "CodecPngRead.h"

#include <algorithm>

#include <QIODevice>
#include <QImageReader>

namespace Platform {

namespace {

// Icon files hold a few sizes each; a directory claiming thousands is not decoded through.
constexpr int kMaxIcons = 64;

} // namespace

QImage LargestIcon(QIODevice* device, qint64 start, const QByteArray& qtName, QString& error)
{
    // Their PNG pictures go to Qt's PNG reader, which does not bound the text chunks.
    device->seek(start);
    if (!EmbeddedPngsWithinBounds(device->readAll(), error))
        return {};
    device->seek(start);
    QImageReader reader(device, qtName);
    const int count = std::min(std::max(reader.imageCount(), 1), kMaxIcons);
    QImage best;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        if (!FitsDecodeBudget(reader.size(), error))
            return {};
        const QImage image = reader.read();
        if (image.isNull()) {
            if (best.isNull())
                error = reader.errorString();
            continue;
        }
        if (best.isNull() || qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
            best = image;
    }
    if (!best.isNull())
        error.clear();
    return best;
}

} // namespace Platform
