// SPDX-License-Identifier: MIT
#include "CodecJpegRead.h"

#include "CodecJpegLayout.h"
#include "CodecLimits.h"
#include "Orientation.h"

#include <QColorSpace>
#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace Platform {

namespace {

constexpr size_t kSourceBuffer = size_t(64) * 1024;
const char kExifSignature[] = "Exif\0\0"; // 6 bytes with the terminator
const char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/"; // followed by a zero byte

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool refused;
    bool damaged; // the data ended or broke off before the picture did
    char message[JMSG_LENGTH_MAX];
};

struct DeviceSource
{
    jpeg_source_mgr pub;
    QIODevice* device;
    JOCTET buffer[kSourceBuffer];
};

// Everything libjpeg touches lives here, on the heap, so that a long jump out of the library
// leaves no C++ object half-built on the stack between the jump and its target.
struct Session
{
    jpeg_decompress_struct cinfo {};
    ErrorManager error {};
    DeviceSource source {};
    jpeg_progress_mgr progress {};
    QImage image;
    std::vector<JSAMPLE> strip; // rows on their way to a sink
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { jpeg_destroy_decompress(&cinfo); }
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings are not printed. A marker met while the entropy data still needed bits means the
// data was cut short or broken off: a sequential picture would come out grey from there on,
// so it is refused rather than passed off as read.
void noteWarning(j_common_ptr cinfo, int level)
{
    if (level == -1 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<ErrorManager*>(cinfo->err)->damaged = true;
}

// Called during every scan: a file with more scans than any encoder writes is refused before
// the decoder walks the whole picture that many times.
void limitScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kJpegMaxScans)
        return;
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    error->refused = true;
    std::snprintf(error->message, sizeof error->message,
        "The JPEG has more than %d scans, more than any encoder writes", kJpegMaxScans);
    std::longjmp(error->jump, 1);
}

void initSource(j_decompress_ptr /*cinfo*/) { }
void termSource(j_decompress_ptr /*cinfo*/) { }

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<DeviceSource*>(cinfo->src);
    qint64 got = source->device->read(reinterpret_cast<char*>(source->buffer), qint64(kSourceBuffer));
    if (got <= 0) {
        // An end marker is supplied, so that a file missing only that marker reads; a file cut
        // short in its data shows up as a marker met too early (see noteWarning).
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    while (size_t(count) > source->bytes_in_buffer) {
        count -= long(source->bytes_in_buffer);
        fillInput(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// Reads a JPEG's markers ahead of the decoder: segments are skipped by their lengths, the
// entropy-coded data between them is searched for the next marker.
class MarkerWalk
{
public:
    explicit MarkerWalk(QIODevice* device)
        : m_device(device)
    {
    }
    int byte() { return available() ? quint8(m_buffer[m_at++]) : -1; }
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (!available())
                return false;
            const qint64 taken = std::min<qint64>(count, m_buffer.size() - m_at);
            m_at += qsizetype(taken);
            count -= taken;
        }
        return true;
    }
    // Moves past the next 0xFF byte; false at the end of the data.
    bool pastNextFF()
    {
        while (available()) {
            const char* from = m_buffer.constData() + m_at;
            const void* found = std::memchr(from, 0xFF, size_t(m_buffer.size() - m_at));
            if (found) {
                m_at += static_cast<const char*>(found) - from + 1;
                return true;
            }
            m_at = m_buffer.size();
        }
        return false;
    }

private:
    bool available()
    {
        if (m_at < m_buffer.size())
            return true;
        m_buffer = m_device->read(qint64(kSourceBuffer));
        m_at = 0;
        return !m_buffer.isEmpty();
    }
    QIODevice* m_device;
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

// The scans (start-of-scan markers) of the JPEG from the device's position up to its end
// marker, counted up to one past kJpegMaxScans. Empty scans cost the decoder a walk over
// every block each and take the file a few bytes, so they are counted before decoding.
int countScans(QIODevice* device)
{
    constexpr int kStartOfImage = 0xD8;
    constexpr int kStartOfScan = 0xDA;
    MarkerWalk walk(device);
    if (walk.byte() != 0xFF || walk.byte() != kStartOfImage)
        return 0;
    int scans = 0;
    while (scans <= kJpegMaxScans && walk.pastNextFF()) {
        int code = walk.byte();
        while (code == 0xFF) // fill bytes before a marker
            code = walk.byte();
        if (code < 0 || code == JPEG_EOI)
            break;
        // A stuffed zero in the entropy data, a restart marker, or TEM: no segment follows.
        if (code == 0x00 || code == 0x01 || (code >= JPEG_RST0 && code <= JPEG_RST0 + 7))
            continue;
        const int high = walk.byte();
        const int low = walk.byte();
        const int length = high << 8 | low;
        if (low < 0 || length < 2 || !walk.skip(length - 2))
            break;
        if (code == kStartOfScan)
            ++scans;
    }
    return scans;
}

// Whether the device holds more scans than kJpegMaxScans; its position is kept. A sequential
// device cannot be read twice: the limit in limitScans then stops such a file.
bool tooManyScans(QIODevice* device)
{
    if (device->isSequential())
        return false;
    const qint64 start = device->pos();
    const bool tooMany = countScans(device) > kJpegMaxScans;
    device->seek(start);
    return tooMany;
}

void collectMarkers(j_decompress_ptr cinfo, TPictureInfo& info)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1)
            continue;
        const auto* data = reinterpret_cast<const char*>(m->data);
        const QByteArray payload = QByteArray::fromRawData(data, qsizetype(m->data_length));
        if (info.exif.isEmpty() && payload.startsWith(QByteArray::fromRawData(kExifSignature, 6)))
            info.exif = payload.mid(6);
        else if (info.xmp.isEmpty()
            && payload.startsWith(QByteArray::fromRawData(kXmpSignature, sizeof kXmpSignature)))
            info.xmp = payload.mid(sizeof kXmpSignature);
    }
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(cinfo, &icc, &iccLength)) {
        // libjpeg hands the profile over in memory of its malloc.
        const std::unique_ptr<JOCTET, decltype(&std::free)> owned(icc, &std::free);
        info.icc = QByteArray(reinterpret_cast<const char*>(owned.get()), qsizetype(iccLength));
    }
}

bool turnsSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The largest DCT scale-down (8, 4, 2) whose upright picture still covers atLeast.
int previewDenominator(QSize stored, int orientation, QSize atLeast)
{
    const QSize upright = turnsSideways(orientation) ? stored.transposed() : stored;
    for (int d : { 8, 4, 2 }) {
        if ((upright.width() + d - 1) / d >= atLeast.width()
            && (upright.height() + d - 1) / d >= atLeast.height())
            return d;
    }
    return 1;
}

struct Request
{
    bool preview = false;
    QSize atLeast;
    const TJpegRowSink* sink = nullptr; // rows go there instead of into the image
};

// The rows of a sequential picture, a few at a time, to the sink; a damaged one is refused
// after its last row.
TReadOutcome readRows(Session* session, const TJpegRowSink& sink, QImage::Format format, QString& error)
{
    j_decompress_ptr cinfo = &session->cinfo;
    if (cinfo->progressive_mode) {
        error = QStringLiteral("A progressive JPEG is decoded as a whole");
        return TReadOutcome::Failed;
    }
    jpeg_start_decompress(cinfo);
    if (!sink.begin(QSize(int(cinfo->output_width), int(cinfo->output_height)), format, error))
        return TReadOutcome::Failed;
    // A strip of rows: libjpeg decodes up to an MCU row (16 rows) in one call.
    constexpr int kStrip = 16;
    const size_t rowBytes = size_t(cinfo->output_width) * size_t(cinfo->output_components);
    session->strip.resize(rowBytes * kStrip);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[kStrip];
        for (int i = 0; i < kStrip; ++i)
            rows[i] = session->strip.data() + size_t(i) * rowBytes;
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, kStrip);
        for (JDIMENSION i = 0; i < got; ++i)
            if (!sink.row(rows[i], error))
                return TReadOutcome::Failed;
    }
    jpeg_finish_decompress(cinfo);
    if (session->error.damaged) {
        error = QStringLiteral("The JPEG data is cut short or damaged");
        return TReadOutcome::Refused;
    }
    return TReadOutcome::Decoded;
}

// denominator receives the scale used. Only `session` and the references are used after a
// long jump, none of which change on the way.
TReadOutcome run(Session* session, QIODevice* device, const Request& request, TPictureInfo& info,
    int& denominator, QString& error)
{
    j_decompress_ptr cinfo = &session->cinfo;
    // Before any reader: CMYK and YCCK pictures go on to Qt's reader, which has no such limit.
    if (tooManyScans(device)) {
        error = QStringLiteral("The JPEG has more than %1 scans, more than any encoder writes")
                    .arg(kJpegMaxScans);
        return TReadOutcome::Refused;
    }
    if (setjmp(session->error.jump)) {
        error = QString::fromLocal8Bit(session->error.message);
        return session->error.refused ? TReadOutcome::Refused : TReadOutcome::Failed;
    }
    cinfo->err = jpeg_std_error(&session->error.pub);
    session->error.pub.error_exit = errorExit;
    session->error.pub.emit_message = noteWarning;
    jpeg_create_decompress(cinfo);
    // The coefficient buffers of a progressive picture count against the same budget.
    cinfo->mem->max_memory_to_use = long(DecodeBudget());
    session->source.device = device;
    session->source.pub.init_source = initSource;
    session->source.pub.fill_input_buffer = fillInput;
    session->source.pub.skip_input_data = skipInput;
    session->source.pub.resync_to_restart = jpeg_resync_to_restart;
    session->source.pub.term_source = termSource;
    cinfo->src = &session->source.pub;
    session->progress.progress_monitor = limitScans;
    cinfo->progress = &session->progress;
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    const QImage::Format format = SetJpegOutputLayout(cinfo);
    if (format == QImage::Format_Invalid) {
        error = QStringLiteral("CMYK JPEG");
        return TReadOutcome::Failed;
    }
    if (request.sink)
        return readRows(session, *request.sink, format, error);
    if (!FitsDecodeBudget(QSize(int(cinfo->image_width), int(cinfo->image_height)), error))
        return TReadOutcome::Refused;
    collectMarkers(cinfo, info);
    denominator = 1;
    if (request.preview) {
        denominator = previewDenominator(QSize(int(cinfo->image_width), int(cinfo->image_height)),
            ExifOrientation(info.exif), request.atLeast);
        if (denominator == 1) {
            error = QStringLiteral("No reduced scale of the picture covers %1 x %2 pixels")
                        .arg(request.atLeast.width())
                        .arg(request.atLeast.height());
            return TReadOutcome::Failed;
        }
        cinfo->scale_num = 1;
        cinfo->scale_denom = unsigned(denominator);
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(cinfo);
    session->image = QImage(int(cinfo->output_width), int(cinfo->output_height), format);
    if (session->image.isNull()) {
        error = QStringLiteral("Not enough memory to decode the picture");
        return TReadOutcome::Refused;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[16];
        const int first = int(cinfo->output_scanline);
        const int count = std::min<int>(16, int(cinfo->output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = session->image.scanLine(first + i);
        jpeg_read_scanlines(cinfo, rows, JDIMENSION(count));
    }
    jpeg_finish_decompress(cinfo);
    // A progressive picture cut short still has every row from its earlier scans, only coarser.
    if (session->error.damaged && !cinfo->progressive_mode) {
        error = QStringLiteral("The JPEG data is cut short or damaged");
        return TReadOutcome::Refused;
    }
    if (cinfo->saw_JFIF_marker && cinfo->density_unit == 1) {
        session->image.setDotsPerMeterX(qRound(cinfo->X_density / 0.0254));
        session->image.setDotsPerMeterY(qRound(cinfo->Y_density / 0.0254));
    } else if (cinfo->saw_JFIF_marker && cinfo->density_unit == 2) {
        session->image.setDotsPerMeterX(cinfo->X_density * 100);
        session->image.setDotsPerMeterY(cinfo->Y_density * 100);
    }
    return TReadOutcome::Decoded;
}

// The preview as the full picture will be shown: upright, in its colours.
QImage upright(const QImage& image, const TPictureInfo& info)
{
    QImage result = Orient(image, ExifOrientation(info.exif));
    if (!info.icc.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(info.icc);
        if (space.isValid())
            result.setColorSpace(space);
    }
    return result;
}

} // namespace

TReadOutcome DecodeJpeg(QIODevice* device, TDecoded& out)
{
    auto session = std::make_unique<Session>();
    int denominator = 1;
    const TReadOutcome outcome = run(session.get(), device, Request {}, out.info, denominator, out.error);
    if (outcome == TReadOutcome::Decoded) {
        out.image = std::move(session->image);
        out.error.clear();
    }
    return outcome;
}

TReadOutcome DecodeJpegRows(QIODevice* device, const TJpegRowSink& sink, QString& error)
{
    auto session = std::make_unique<Session>();
    TPictureInfo unused;
    int denominator = 1;
    Request request;
    request.sink = &sink;
    return run(session.get(), device, request, unused, denominator, error);
}

TJpegPreview DecodeJpegPreview(QIODevice* device, QSize atLeast)
{
    TJpegPreview preview;
    auto session = std::make_unique<Session>();
    TPictureInfo info;
    const Request request { true, atLeast };
    const TReadOutcome outcome
        = run(session.get(), device, request, info, preview.scaleDenominator, preview.error);
    const QSize stored(int(session->cinfo.image_width), int(session->cinfo.image_height));
    preview.fullSize = turnsSideways(ExifOrientation(info.exif)) ? stored.transposed() : stored;
    if (outcome == TReadOutcome::Decoded)
        preview.image = upright(session->image, info);
    return preview;
}

} // namespace Platform
