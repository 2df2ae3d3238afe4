// Stands in for the image library's reader of Apple icon files whose icons are JPEG 2000.
// SPDX-License-Identifier: MIT
#include "CodecIcns.h"

#include "CodecBytes.h"
#include "CodecIcons.h"
#include "CodecMagick.h"

#include <QBuffer>

#include <algorithm>

namespace Platform {

namespace {

// Icon files hold a few sizes each; a file claiming thousands is not walked through.
constexpr int kMaxEntries = 256;
constexpr qsizetype kEntryHeader = 8;

// The coder of a JPEG 2000 icon's data, or nothing when the icon is of another kind.
QByteArray jpeg2000Coder(const QByteArray& icon)
{
    if (icon.startsWith(QByteArray("\x00\x00\x00\x0CjP  \r\n\x87\n", 12)))
        return "JP2";
    if (icon.startsWith("\xFF\x4F\xFF\x51"))
        return "J2K";
    return {};
}

template<typename Visit>
void forEachIcon(const QByteArray& data, Visit visit)
{
    const TFileBytes b(data);
    if (b.mid(0, 4) != "icns")
        return;
    const qsizetype end = std::min<qsizetype>(b.size(), b.be32(4));
    qsizetype at = kEntryHeader;
    for (int n = 0; n < kMaxEntries && b.has(at, kEntryHeader) && at + kEntryHeader <= end; ++n) {
        const qsizetype length = b.be32(at + 4);
        if (length < kEntryHeader || !b.has(at, length))
            return;
        visit(b.mid(at + kEntryHeader, length - kEntryHeader));
        at += length;
    }
}

qint64 area(const QImage& image)
{
    return qint64(image.width()) * image.height();
}

} // namespace

bool IcnsHasJpeg2000(const QByteArray& data)
{
    bool found = false;
    forEachIcon(data, [&found](const QByteArray& icon) { found = found || !jpeg2000Coder(icon).isEmpty(); });
    return found;
}

QImage IcnsDecode(const QByteArray& data, QString& error)
{
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    QImage best = LargestIcon(&device, 0, "icns", error);
    forEachIcon(data, [&](const QByteArray& icon) {
        const QByteArray coder = jpeg2000Coder(icon);
        if (coder.isEmpty())
            return;
        QString iconError;
        const QImage image = MagickDecode(icon, coder, iconError);
        if (image.isNull() && best.isNull() && error.isEmpty())
            error = iconError;
        if (!image.isNull() && area(image) > area(best))
            best = image;
    });
    if (!best.isNull())
        error.clear();
    return best;
}

} // namespace Platform
