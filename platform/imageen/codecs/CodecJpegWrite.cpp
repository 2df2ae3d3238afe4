// Stands in for the image library's JPEG writer with its quality and subsampling parameters.
// SPDX-License-Identifier: MIT
#include "CodecJpegWrite.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

namespace Platform {

namespace {

int tjSubsampling(TJpegSubsampling subsampling)
{
    switch (subsampling) {
    case TJpegSubsampling::S444: return TJSAMP_444;
    case TJpegSubsampling::S422: return TJSAMP_422;
    case TJpegSubsampling::Grey: return TJSAMP_GRAY;
    case TJpegSubsampling::S440: return TJSAMP_440;
    case TJpegSubsampling::S411: return TJSAMP_411;
    case TJpegSubsampling::S420:
    case TJpegSubsampling::Unknown: break;
    }
    return TJSAMP_420;
}

// TurboJPEG's MCU size in pixels for each of its subsamplings, indexed by TJSAMP_*.
constexpr int kMcuWidth[] = { 8, 16, 16, 8, 8, 32 };
constexpr int kMcuHeight[] = { 8, 8, 16, 8, 16, 8 };

struct TjDeleter
{
    void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

int WriteQuality(const TPictureInfo& info, int fallback)
{
    return info.qualityOverride >= 1 && info.qualityOverride <= 100 ? info.qualityOverride : fallback;
}

int JpegWriteQuality(const TPictureInfo& info)
{
    const int source = info.jpegQuality >= 1 && info.jpegQuality <= 100 ? info.jpegQuality : kDefaultJpegQuality;
    return WriteQuality(info, source);
}

QByteArray JpegEncode(const QImage& image, const TPictureInfo& info, QString& error)
{
    // A grey picture stays a grey JPEG, a third of the data.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage rgb = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        error = QStringLiteral("Not enough memory to encode the picture");
        return {};
    }
    const std::unique_ptr<void, TjDeleter> handle(tjInitCompress());
    if (!handle) {
        error = QString::fromUtf8(tjGetErrorStr2(nullptr));
        return {};
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()),
        rgb.height(), grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &size, grey ? TJSAMP_GRAY : tjSubsampling(info.jpegSubsampling),
        JpegWriteQuality(info), TJFLAG_ACCURATEDCT);
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(jpeg, &tjFree);
    if (result != 0) {
        error = QString::fromUtf8(tjGetErrorStr2(handle.get()));
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(size));
}

struct TJpegRowWriter::Session
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr errors {};
    jpeg_destination_mgr destination {};
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    QIODevice* device = nullptr;
    bool writeFailed = false;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(64 * 1024);
    bool created = false;
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }

    // The buffer's first `count` bytes to the device; a failed write is told at the end.
    void flush(size_t count)
    {
        if (!writeFailed && device->write(reinterpret_cast<const char*>(buffer.data()), qint64(count)) != qint64(count))
            writeFailed = true;
        destination.next_output_byte = buffer.data();
        destination.free_in_buffer = buffer.size();
    }
};

namespace {

[[noreturn]] void rowWriterError(j_common_ptr cinfo)
{
    auto* session = static_cast<TJpegRowWriter::Session*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, session->message);
    std::longjmp(session->jump, 1);
}

void ignoreMessage(j_common_ptr, int) { }

TJpegRowWriter::Session* sessionOf(j_compress_ptr cinfo)
{
    return static_cast<TJpegRowWriter::Session*>(cinfo->client_data);
}

} // namespace

// Each libjpeg call runs under its own setjmp, in a function that holds no C++ object.
TJpegRowWriter::TJpegRowWriter(QIODevice* device, QSize size, const TPictureInfo& info)
    : m_session(std::make_unique<Session>())
{
    Session* s = m_session.get();
    s->device = device;
    const int subsampling = tjSubsampling(info.jpegSubsampling);
    const int quality = JpegWriteQuality(info);
    if (setjmp(s->jump)) {
        m_error = QString::fromLocal8Bit(s->message);
        return;
    }
    s->cinfo.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = rowWriterError;
    s->errors.emit_message = ignoreMessage;
    s->cinfo.client_data = s;
    jpeg_create_compress(&s->cinfo);
    s->created = true;
    s->destination.init_destination = [](j_compress_ptr cinfo) { sessionOf(cinfo)->flush(0); };
    s->destination.empty_output_buffer = [](j_compress_ptr cinfo) -> boolean {
        Session* session = sessionOf(cinfo);
        session->flush(session->buffer.size());
        return TRUE;
    };
    s->destination.term_destination = [](j_compress_ptr cinfo) {
        Session* session = sessionOf(cinfo);
        session->flush(session->buffer.size() - session->destination.free_in_buffer);
    };
    s->cinfo.dest = &s->destination;
    s->cinfo.image_width = JDIMENSION(size.width());
    s->cinfo.image_height = JDIMENSION(size.height());
    s->cinfo.in_color_space = JCS_EXT_RGB;
    s->cinfo.input_components = 3;
    // As TurboJPEG sets up its compressor for tjCompress2 with TJFLAG_ACCURATEDCT.
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, quality, TRUE);
    s->cinfo.dct_method = JDCT_ISLOW;
    jpeg_set_colorspace(&s->cinfo, subsampling == TJSAMP_GRAY ? JCS_GRAYSCALE : JCS_YCbCr);
    s->cinfo.comp_info[0].h_samp_factor = kMcuWidth[subsampling] / 8;
    s->cinfo.comp_info[0].v_samp_factor = kMcuHeight[subsampling] / 8;
    if (s->cinfo.num_components > 1) {
        s->cinfo.comp_info[1].h_samp_factor = 1;
        s->cinfo.comp_info[2].h_samp_factor = 1;
        s->cinfo.comp_info[1].v_samp_factor = 1;
        s->cinfo.comp_info[2].v_samp_factor = 1;
    }
    jpeg_start_compress(&s->cinfo, TRUE);
}

TJpegRowWriter::~TJpegRowWriter() = default;

bool TJpegRowWriter::addRow(const uchar* row)
{
    Session* s = m_session.get();
    if (!m_error.isEmpty())
        return false;
    if (setjmp(s->jump)) {
        m_error = QString::fromLocal8Bit(s->message);
        return false;
    }
    JSAMPROW rows[1] = { const_cast<JSAMPROW>(row) }; // libjpeg only reads the row
    jpeg_write_scanlines(&s->cinfo, rows, 1);
    if (s->writeFailed) {
        m_error = s->device->errorString();
        return false;
    }
    return true;
}

bool TJpegRowWriter::finish()
{
    Session* s = m_session.get();
    if (!m_error.isEmpty())
        return false;
    if (s->cinfo.next_scanline != s->cinfo.image_height) {
        m_error = QStringLiteral("The picture ended before its last row");
        return false;
    }
    if (setjmp(s->jump)) {
        m_error = QString::fromLocal8Bit(s->message);
        return false;
    }
    jpeg_finish_compress(&s->cinfo);
    if (s->writeFailed) {
        m_error = s->device->errorString();
        return false;
    }
    return true;
}

} // namespace Platform
