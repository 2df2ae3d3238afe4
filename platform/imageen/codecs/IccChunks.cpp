// Stands in for the image library's writing of colour profiles into PNG and WebP files.
// SPDX-License-Identifier: MIT
#include "IccChunks.h"

#include <zlib.h>

namespace Platform {

namespace {

void appendBig32(QByteArray& out, quint32 v)
{
    for (const int shift : { 24, 16, 8, 0 })
        out += char((v >> shift) & 0xFF);
}

void appendLittle(QByteArray& out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

quint32 big32(const QByteArray& data, qsizetype at)
{
    return quint32(quint8(data[at])) << 24 | quint32(quint8(data[at + 1])) << 16 | quint32(quint8(data[at + 2])) << 8
        | quint8(data[at + 3]);
}

quint32 little32(const QByteArray& data, qsizetype at)
{
    return quint8(data[at]) | quint32(quint8(data[at + 1])) << 8 | quint32(quint8(data[at + 2])) << 16
        | quint32(quint8(data[at + 3])) << 24;
}

QByteArray deflated(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
            uLong(data.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

} // namespace

QByteArray PngWithIcc(const QByteArray& png, const QByteArray& icc)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    constexpr qsizetype headerEnd = 8 + 25;
    if (!png.startsWith(signature) || png.size() < headerEnd || png.mid(12, 4) != "IHDR")
        return {};
    // PNG allows a grey profile on grey pictures only and a colour one on colour pictures only
    // (readers drop or refuse the rest): a profile of the other kind stays out.
    constexpr qsizetype colourType = 8 + 8 + 9;
    const bool grey = (quint8(png[colourType]) & 2) == 0;
    if (icc.size() >= 20 && icc.mid(16, 4) != (grey ? QByteArray("GRAY") : QByteArray("RGB ")))
        return png;
    const QByteArray compressed = deflated(icc);
    if (compressed.isEmpty())
        return {};
    const QByteArray body = QByteArray("ICC Profile\0\0", 13) + compressed;
    QByteArray chunk;
    appendBig32(chunk, quint32(body.size()));
    const QByteArray typed = QByteArray("iCCP") + body;
    chunk += typed;
    appendBig32(chunk, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));

    QByteArray out = png.left(headerEnd) + chunk;
    // The other chunks as they were, without the colour chunks the profile replaces.
    for (qsizetype at = headerEnd; at + 12 <= png.size();) {
        const qsizetype length = qsizetype(big32(png, at));
        if (length < 0 || at + 12 + length > png.size())
            return {};
        const QByteArray type = png.mid(at + 4, 4);
        if (type != "iCCP" && type != "sRGB" && type != "gAMA")
            out += png.mid(at, 12 + length);
        at += 12 + length;
    }
    return out;
}

QByteArray WebpWithIcc(const QByteArray& webp, const QByteArray& icc, QSize size)
{
    if (webp.size() < 20 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP" || size.isEmpty())
        return {};
    constexpr quint8 iccFlag = 0x20;
    QByteArray chunks;
    QByteArray vp8x;
    for (qsizetype at = 12; at + 8 <= webp.size();) {
        const qsizetype length = qsizetype(little32(webp, at + 4));
        const qsizetype padded = length + (length & 1);
        if (length < 0 || at + 8 + padded > webp.size())
            return {};
        const QByteArray type = webp.mid(at, 4);
        if (type == "VP8X" && vp8x.isEmpty())
            vp8x = webp.mid(at, 8 + padded);
        else if (type != "ICCP" && type != "VP8X")
            chunks += webp.mid(at, 8 + padded);
        at += 8 + padded;
    }
    if (vp8x.isEmpty()) {
        vp8x = QByteArray("VP8X");
        appendLittle(vp8x, 10, 4);
        vp8x += QByteArray(4, '\0');
        appendLittle(vp8x, quint32(size.width() - 1), 3);
        appendLittle(vp8x, quint32(size.height() - 1), 3);
    }
    vp8x[8] = char(quint8(vp8x[8]) | iccFlag);
    QByteArray profile("ICCP");
    appendLittle(profile, quint32(icc.size()), 4);
    profile += icc;
    if (icc.size() & 1)
        profile += '\0';
    const QByteArray body = QByteArray("WEBP") + vp8x + profile + chunks;
    QByteArray out("RIFF");
    appendLittle(out, quint32(body.size()), 4);
    return out + body;
}

} // namespace Platform
