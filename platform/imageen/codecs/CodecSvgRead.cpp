// Stands in for the image library's SVG reader: the safe form of a picture that Qt SVG then draws.
// SPDX-License-Identifier: MIT
#include "CodecSvgRead.h"

#include "CodecFormats.h"
#include "CodecLog.h"
#include "CodecRead.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace Platform {

namespace {

// An SVG file of the size of a large photograph's PNG is already rare; more is refused.
constexpr qsizetype kMaxSvgBytes = qsizetype(64) * 1024 * 1024;
// Characters one document may gain from its entities.
constexpr int kEntityExpansionLimit = 4096;

bool isGzip(const QByteArray& data)
{
    return data.size() >= 2 && uchar(data[0]) == 0x1f && uchar(data[1]) == 0x8b;
}

bool gunzip(const QByteArray& data, QByteArray& out, QString& error)
{
    z_stream stream = {};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        error = QStringLiteral("Cannot unpack the compressed SVG picture");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    out.clear();
    char piece[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, qsizetype(sizeof piece - stream.avail_out));
        if (out.size() > kMaxSvgBytes) {
            status = Z_MEM_ERROR;
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        error = out.size() > kMaxSvgBytes ? QStringLiteral("The compressed SVG picture unpacks to more than %1 MiB")
                                                .arg(kMaxSvgBytes / (1024 * 1024))
                                          : QStringLiteral("The compressed SVG picture is damaged");
        return false;
    }
    return true;
}

// A reference that stays inside the picture: a fragment of this document or embedded
// raster data. Embedded SVG is refused, since its own references would be followed.
bool isSelfContained(QStringView reference)
{
    const QStringView value = reference.trimmed();
    if (value.startsWith(u'#'))
        return true;
    static const char* const kRasterData[] = { "data:image/png", "data:image/jpeg", "data:image/jpg",
        "data:image/gif", "data:image/bmp", "data:image/webp" };
    for (const char* prefix : kRasterData) {
        if (value.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Whether embedded raster data reads through the program's own, bounded readers. Qt SVG
// hands it to Qt's readers, which lack their limits: a few hundred bytes of SVG could make
// them take gigabytes.
bool embeddedPictureReads(QStringView reference)
{
    const QStringView value = reference.trimmed();
    if (value.startsWith(u'#'))
        return true;
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0)
        return false;
    const QByteArray payload = value.mid(comma + 1).toLatin1();
    QByteArray bytes = value.first(comma).contains(u";base64", Qt::CaseInsensitive)
        ? QByteArray::fromBase64(payload)
        : QByteArray::fromPercentEncoding(payload);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const TDecoded decoded = DecodePicture(&device, ioUnknown);
    if (decoded.image.isNull())
        qCWarning(codecLog, "An embedded picture of the SVG is left out: %s", qPrintable(decoded.error));
    return !decoded.image.isNull();
}

void copyStartElement(const QXmlStreamReader& reader, QXmlStreamWriter& writer)
{
    writer.writeStartElement(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        const QStringView name = attribute.qualifiedName();
        const bool reference = name == u"href" || name.endsWith(u":href");
        if (reference && (!isSelfContained(attribute.value()) || !embeddedPictureReads(attribute.value())))
            continue;
        writer.writeAttribute(name.toString(), attribute.value().toString());
    }
}

} // namespace

QByteArray SelfContainedSvg(const QByteArray& data, QString& error)
{
    QByteArray plain;
    if (isGzip(data)) {
        if (!gunzip(data, plain, error))
            return {};
    } else if (data.size() > kMaxSvgBytes) {
        error = QStringLiteral("The SVG picture is larger than %1 MiB").arg(kMaxSvgBytes / (1024 * 1024));
        return {};
    } else {
        plain = data;
    }

    // Names are copied as written (prefixes included), so namespaces need no processing.
    QXmlStreamReader reader(plain);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement:
            copyStartElement(reader, writer);
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        default:
            // The document type, unresolved (external) entities, comments and processing
            // instructions are not part of the drawing.
            break;
        }
    }
    if (reader.hasError()) {
        error = QStringLiteral("Not a well-formed SVG picture (line %1: %2)")
                    .arg(reader.lineNumber())
                    .arg(reader.errorString());
        return {};
    }
    writer.writeEndDocument();
    return out;
}

} // namespace Platform
