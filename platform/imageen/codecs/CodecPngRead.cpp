// SPDX-License-Identifier: MIT
#include "CodecPngRead.h"

#include "CodecLimits.h"
#include "CodecPngLayout.h"
#include "PagePrefault.h"

#include <QBuffer>
#include <QColorSpace>
#include <QIODevice>
#include <QPointF>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace Platform {

namespace {

// Ancillary chunks (text, profiles) are small; anything larger is damage or an attack. The
// text of all of them together is held to the same size: a few bytes of compressed text
// inflate to a megabyte, and a file may hold thousands of such chunks.
constexpr png_alloc_size_t kMaxChunk = png_alloc_size_t(64) * 1024 * 1024;
constexpr png_alloc_size_t kMaxText = kMaxChunk;
constexpr png_uint_32 kMaxSide = 0x7fffffff;

// libpng's state and the picture live on the heap, so that libpng's long jump on an error
// leaves no C++ object half-built between the jump and its target.
struct Session
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* device = nullptr;
    QString message;
    QImage image;
    std::vector<png_bytep> rows;
    const TPngRowSink* sink = nullptr; // rows go there instead of into the image
    std::vector<png_byte> row; // the sink's row
    bool rowsRead = false; // every row is in the image
    bool overLimit = false; // ended by one of the limits below, message says which
    int textsCounted = 0; // of the text chunks libpng has kept
    png_alloc_size_t textBytes = 0; // their keys and text, inflated
    std::unique_ptr<TPagePrefault> prefault; // of the image's pages, ahead of the rows read
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        prefault.reset(); // before the image's memory can go
        png_destroy_read_struct(&png, &info, nullptr);
    }
};

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    static_cast<Session*>(png_get_error_ptr(png))->message = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

[[noreturn]] void stopAtLimit(png_structp png, png_const_charp message)
{
    static_cast<Session*>(png_get_error_ptr(png))->overLimit = true;
    png_error(png, message);
}

// libpng reports an ancillary chunk longer than png_set_chunk_malloc_max allows as a benign
// error, a warning on reading (prefixed with the chunk's name), and then allocates and clears
// all of it: here it ends the read. Picture data is streamed, never held whole, so an IDAT
// chunk over libpng's own estimate stays a warning.
void onWarning(png_structp png, png_const_charp message)
{
    if (std::strstr(message, "chunk data is too large") && std::strncmp(message, "IDAT", 4) != 0)
        stopAtLimit(png, "The PNG has a chunk larger than any picture's metadata");
}

// Counts the text libpng has kept since the last read, and ends the read once all of it
// together passes kMaxText.
void countText(Session* session)
{
    png_textp texts = nullptr;
    int count = 0;
    if (!session->info)
        return;
    png_get_text(session->png, session->info, &texts, &count);
    for (; session->textsCounted < count; ++session->textsCounted) {
        const png_text& text = texts[session->textsCounted];
        session->textBytes += std::strlen(text.key) + text.text_length + text.itxt_length;
    }
    if (session->textBytes > kMaxText)
        stopAtLimit(session->png, "The PNG's text chunks hold more than any picture's metadata");
}

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto* session = static_cast<Session*>(png_get_io_ptr(png));
    countText(session);
    if (session->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

void collectInfo(png_structp png, png_infop info, TPictureInfo& out, QImage& image)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (out.icc.isEmpty() && png_get_iCCP(png, info, &name, &compression, &profile, &profileLength))
        out.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength));
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    if (out.exif.isEmpty() && png_get_eXIf_1(png, info, &exifLength, &exif))
        out.exif = QByteArray(reinterpret_cast<const char*>(exif), qsizetype(exifLength));
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const QString key = QString::fromLatin1(texts[i].key);
        const QByteArray text(
            texts[i].text, qsizetype(texts[i].itxt_length ? texts[i].itxt_length : texts[i].text_length));
        if (key == QLatin1String("XML:com.adobe.xmp"))
            out.xmp = text;
        else
            image.setText(key,
                texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? QString::fromUtf8(text)
                                                                  : QString::fromLatin1(text));
    }
}

// The colours a picture without a profile declares: sRGB, or its gamma (and primaries), as
// Qt's reader takes them. Invalid when it declares nothing.
QColorSpace declaredColorSpace(png_structp png, png_infop info)
{
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        return QColorSpace(QColorSpace::SRgb);
    double gamma = 0;
    if (!png_get_gAMA(png, info, &gamma) || gamma <= 0)
        return {};
    double wx, wy, rx, ry, gx, gy, bx, by;
    if (png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by))
        return QColorSpace(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
            QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
    return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma));
}

// What the file says about the picture beyond its pixels: profile, metadata, resolution.
void finishImage(png_structp png, png_infop pngInfo, QImage& image, TPictureInfo& info)
{
    collectInfo(png, pngInfo, info, image);
    if (info.icc.isEmpty())
        image.setColorSpace(declaredColorSpace(png, pngInfo));
    png_uint_32 resX = 0;
    png_uint_32 resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, pngInfo, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        image.setDotsPerMeterX(int(resX));
        image.setDotsPerMeterY(int(resY));
    }
}

// The rows of a picture that is not interlaced, one at a time, to the session's sink.
TReadOutcome readRows(Session* session, QSize size, QImage::Format format, bool grey, QString& error)
{
    png_structp png = session->png;
    png_infop pngInfo = session->info;
    if (png_get_interlace_type(png, pngInfo) != PNG_INTERLACE_NONE) {
        error = QStringLiteral("An interlaced PNG is decoded as a whole");
        return TReadOutcome::Failed;
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    const bool profiled = png_get_iCCP(png, pngInfo, &name, &compression, &profile, &profileLength);
    if (!session->sink->begin(size, format, grey, profiled ? QColorSpace() : declaredColorSpace(png, pngInfo), error))
        return TReadOutcome::Failed;
    session->row.resize(png_get_rowbytes(png, pngInfo));
    for (int y = 0; y < size.height(); ++y) {
        png_read_row(png, session->row.data(), nullptr);
        if (!session->sink->row(session->row.data(), error))
            return TReadOutcome::Failed;
    }
    session->rowsRead = true;
    png_read_end(png, pngInfo);
    return TReadOutcome::Decoded;
}

// Only `session` and the references are used after a long jump, none of which change.
TReadOutcome run(Session* session, TPictureInfo& info, QString& error)
{
    session->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, session, onError, onWarning);
    if (!session->png || !(session->info = png_create_info_struct(session->png))) {
        error = QStringLiteral("Not enough memory to decode the picture");
        return TReadOutcome::Refused;
    }
    png_structp png = session->png;
    png_infop pngInfo = session->info;
    if (setjmp(png_jmpbuf(png))) {
        // A file that ends after its last row still holds the whole picture. Otherwise the
        // error is final: the general reader is libpng too and would fail alike.
        if (session->rowsRead) {
            if (!session->sink)
                finishImage(png, pngInfo, session->image, info);
            return TReadOutcome::Decoded;
        }
        error = session->overLimit
            ? session->message
            : QStringLiteral("The PNG data is cut short or damaged (%1)").arg(session->message);
        return TReadOutcome::Refused;
    }
    png_set_read_fn(png, session, readBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunk);
    png_read_info(png, pngInfo);
    const png_uint_32 width = png_get_image_width(png, pngInfo);
    const png_uint_32 height = png_get_image_height(png, pngInfo);
    // Before the transformations, which make grey with alpha RGBA.
    const bool grey = !(png_get_color_type(png, pngInfo) & PNG_COLOR_MASK_COLOR);
    const QImage::Format format = SetPngOutputLayout(png, pngInfo);
    const int pixelBytes = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    if (!session->sink && !FitsDecodeBudget(QSize(int(width), int(height)), error, std::max(pixelBytes, 4)))
        return TReadOutcome::Refused;
    png_set_interlace_handling(png);
    png_read_update_info(png, pngInfo);
    // Not reached for any PNG the transformations above take; refused rather than handed to
    // Qt's PNG reader, which has no bound on the text chunks.
    if (png_get_rowbytes(png, pngInfo) != size_t(width) * size_t(pixelBytes)) {
        error = QStringLiteral("Unsupported PNG layout");
        return TReadOutcome::Refused;
    }
    if (session->sink)
        return readRows(session, QSize(int(width), int(height)), format, grey, error);
    session->image = QImage(int(width), int(height), format);
    if (session->image.isNull()) {
        error = QStringLiteral("Not enough memory to decode the picture");
        return TReadOutcome::Refused;
    }
    session->prefault
        = std::make_unique<TPagePrefault>(session->image.bits(), size_t(session->image.sizeInBytes()));
    session->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        session->rows[y] = session->image.scanLine(int(y));
    png_read_image(png, session->rows.data());
    session->rowsRead = true;
    session->prefault.reset();
    png_read_end(png, pngInfo);
    finishImage(png, pngInfo, session->image, info);
    return TReadOutcome::Decoded;
}

} // namespace

namespace {

bool isPng(QIODevice* device, QString& error)
{
    const QByteArray signature = device->peek(8);
    if (signature.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(signature.constData()), 0, 8) != 0) {
        error = QStringLiteral("Not a PNG file");
        return false;
    }
    return true;
}

} // namespace

TReadOutcome DecodePngRows(QIODevice* device, const TPngRowSink& sink, QString& error)
{
    if (!isPng(device, error))
        return TReadOutcome::Failed;
    auto session = std::make_unique<Session>();
    session->device = device;
    session->sink = &sink;
    TPictureInfo unused;
    return run(session.get(), unused, error);
}

TReadOutcome DecodePng(QIODevice* device, TDecoded& out)
{
    // Content that is no PNG at all is left to the other readers.
    if (!isPng(device, out.error))
        return TReadOutcome::Failed;
    auto session = std::make_unique<Session>();
    session->device = device;
    const TReadOutcome outcome = run(session.get(), out.info, out.error);
    if (outcome == TReadOutcome::Decoded) {
        out.image = std::move(session->image);
        out.error.clear();
    }
    return outcome;
}

namespace {

// What a zlib stream inflates to, counted up to one past limit and then given up.
png_alloc_size_t inflatedSize(const uchar* data, size_t size, png_alloc_size_t limit)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return limit + 1;
    stream.next_in = const_cast<uchar*>(data); // zlib only reads the input
    stream.avail_in = uInt(size);
    std::vector<uchar> out(64 * 1024);
    png_alloc_size_t total = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= limit) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += out.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    return total;
}

// Where the compressed part of a text or profile chunk starts, or size when it holds none:
// zTXt and iCCP after the keyword and the method byte, a compressed iTXt after its keyword,
// flag, method, language and translated keyword.
size_t compressedFrom(const uchar* type, const uchar* data, size_t size)
{
    const auto pastZero = [&](size_t from) {
        const void* zero = from < size ? std::memchr(data + from, 0, size - from) : nullptr;
        return zero ? size_t(static_cast<const uchar*>(zero) - data) + 1 : size;
    };
    if (std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0)
        return std::min(size, pastZero(0) + 1);
    if (std::memcmp(type, "iTXt", 4) == 0) {
        const size_t flag = pastZero(0);
        if (flag + 2 > size || data[flag] != 1)
            return size;
        return pastZero(pastZero(flag + 2));
    }
    return size;
}

} // namespace

bool EmbeddedPngsWithinBounds(const QByteArray& data, QString& error)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    png_alloc_size_t text = 0;
    for (qsizetype png = data.indexOf(signature); png >= 0; png = data.indexOf(signature, png + 1)) {
        qsizetype at = png + signature.size();
        // Each chunk: 4 bytes of length, 4 of type, the data, 4 of CRC.
        while (data.size() - at >= 8) {
            const uchar* head = bytes + at;
            const quint64 length
                = (quint64(head[0]) << 24) | (quint64(head[1]) << 16) | (quint64(head[2]) << 8) | head[3];
            if (std::memcmp(head + 4, "IEND", 4) == 0)
                break;
            if (length + 12 > quint64(data.size() - at)) {
                if (std::memcmp(head + 4, "IDAT", 4) == 0)
                    break; // cut short in its picture data: Qt's reader says so itself
                error = QStringLiteral("A PNG picture in the file has a chunk that runs past its end");
                return false;
            }
            const size_t from = compressedFrom(head + 4, head + 8, size_t(length));
            if (from < length)
                text += inflatedSize(
                    head + 8 + from, size_t(length) - from, kMaxText - std::min(text, kMaxText));
            if (text > kMaxText) {
                error = QStringLiteral(
                    "The PNG pictures in the file hold more text than any picture's metadata");
                return false;
            }
            at += qsizetype(length) + 12;
        }
    }
    return true;
}

QByteArray PngWithoutPictureData(QIODevice* device)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr qint64 kSignatureSize = 8;
    if (!device->seek(0))
        return {};
    QByteArray kept = device->read(kSignatureSize);
    if (kept != QByteArrayView(kSignature, kSignatureSize))
        return kept + device->readAll();
    const qint64 size = device->size();
    // Each chunk: 4 bytes of length, 4 of type, the data, 4 of CRC. Picture data is skipped by
    // seeking, never read.
    for (qint64 at = kSignatureSize; size - at >= 12;) {
        if (!device->seek(at))
            break;
        const QByteArray head = device->read(8);
        if (head.size() < 8)
            break;
        const quint64 length = qFromBigEndian<quint32>(head.constData());
        if (length > quint64(size - at - 12))
            break;
        const qint64 chunk = qint64(length) + 12;
        if (head.mid(4, 4) != "IDAT") {
            const QByteArray rest = device->read(chunk - 8);
            if (rest.size() != chunk - 8)
                break;
            kept += head + rest;
        }
        at += chunk;
    }
    return kept;
}

QByteArray PngWithoutPictureData(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return PngWithoutPictureData(&buffer);
}

} // namespace Platform
