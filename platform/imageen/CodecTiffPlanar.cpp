// Stands in for the image library's reader of TIFF pictures stored plane by plane.
// SPDX-License-Identifier: MIT
#include "CodecTiffPlanar.h"

#include "CodecLimits.h"
#include "CodecLog.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

// A read-only TIFF over bytes in memory, with error handlers of its own: its messages become
// the decode's error, not log lines.
struct MemoryTiff
{
    const QByteArray& data;
    toff_t position = 0;
    QString error;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(handle);
    const toff_t available = m->position < toff_t(m->data.size()) ? toff_t(m->data.size()) - m->position : 0;
    const toff_t n = std::min<toff_t>(available, toff_t(size));
    std::memcpy(buffer, m->data.constData() + m->position, size_t(n));
    m->position += n;
    return tmsize_t(n);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return 0;
}
toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* m = static_cast<MemoryTiff*>(handle);
    const toff_t base = whence == SEEK_CUR ? m->position : (whence == SEEK_END ? toff_t(m->data.size()) : 0);
    m->position = base + offset;
    return m->position;
}
int closeProc(thandle_t)
{
    return 0;
}
toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<MemoryTiff*>(handle)->data.size());
}
int mapProc(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t)
{
}
int errorProc(TIFF*, void* user, const char*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto* m = static_cast<MemoryTiff*>(user);
    if (m->error.isEmpty())
        m->error = QString::fromUtf8(text);
    return 1; // handled: the global handler is not called
}
int warningProc(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr open(MemoryTiff& memory)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, errorProc, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warningProc, &memory);
    TiffPtr tiff(TIFFClientOpenExt("memory", "rm", &memory, readProc, writeProc, seekProc, closeProc, sizeProc,
        mapProc, unmapProc, options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

struct Layout
{
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, format = SAMPLEFORMAT_UINT;
    bool associatedAlpha = false;
};

void readLayout(TIFF* tiff, Layout& l)
{
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra)
        l.associatedAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
}

bool planar16(TIFF* tiff, Layout& l)
{
    readLayout(tiff, l);
    return l.planar == PLANARCONFIG_SEPARATE && l.bits == 16 && l.format == SAMPLEFORMAT_UINT
        && l.photometric == PHOTOMETRIC_RGB && (l.samples == 3 || l.samples == 4) && !TIFFIsTiled(tiff);
}

} // namespace

bool IsPlanar16BitTiff(const QByteArray& data)
{
    MemoryTiff memory { data, 0, {} };
    const TiffPtr tiff = open(memory);
    Layout layout;
    return tiff && planar16(tiff.get(), layout);
}

bool TiffFitsDecodeBudget(const QByteArray& data, QString& error)
{
    MemoryTiff memory { data, 0, {} };
    const TiffPtr tiff = open(memory);
    if (!tiff)
        return true;
    Layout l;
    readLayout(tiff.get(), l);
    const bool tiled = TIFFIsTiled(tiff.get());
    // libtiff's RGBA reader takes the strips of up to four planes at once.
    const uint64_t planes = l.planar == PLANARCONFIG_SEPARATE ? std::clamp<uint64_t>(l.samples, 1, 4) : 1;
    const uint64_t block = tiled ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get());
    const uint64_t budget = uint64_t(DecodeBudget());
    const uint64_t pixels = uint64_t(l.width) * l.height;
    // libtiff gives a size of 0 when the header's product overflows. Each term is checked
    // against the budget before the sum, so the sum cannot wrap.
    const bool fits = l.bits <= 64 && pixels <= budget / 4 && (block > 0 || pixels == 0) && block <= budget
        && pixels * 4 + block * planes <= budget;
    if (fits)
        return true;
    error = QStringLiteral("The TIFF claims %1 x %2 pixels of %3 samples of %4 bits in %5 of %6 bytes, more "
                           "than the %7 MiB a picture may take")
                .arg(l.width)
                .arg(l.height)
                .arg(l.samples)
                .arg(l.bits)
                .arg(tiled ? QStringLiteral("tiles") : QStringLiteral("strips"))
                .arg(block)
                .arg(qint64(budget / (1024 * 1024)));
    return false;
}

QImage TiffPlanarDecode(const QByteArray& data, QString& error)
{
    MemoryTiff memory { data, 0, {} };
    const TiffPtr tiff = open(memory);
    Layout l;
    if (!tiff || !planar16(tiff.get(), l)) {
        error = memory.error.isEmpty() ? QStringLiteral("Not a planar 16-bit TIFF") : memory.error;
        return {};
    }
    if (l.width > uint32_t(INT_MAX) || l.height > uint32_t(INT_MAX) || !FitsDecodeBudget(QSize(int(l.width), int(l.height)), error))
        return {};
    const bool alpha = l.samples == 4;
    QImage image(int(l.width), int(l.height), alpha ? (l.associatedAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888) : QImage::Format_RGBX8888);
    if (image.isNull() || TIFFScanlineSize(tiff.get()) < tmsize_t(l.width) * 2) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(l.width).arg(l.height);
        return {};
    }
    image.fill(Qt::white);
    std::vector<uint16_t> row(size_t(TIFFScanlineSize(tiff.get())) / 2 + 1);
    for (uint16_t s = 0; s < l.samples; ++s) {
        for (uint32_t y = 0; y < l.height; ++y) {
            if (TIFFReadScanline(tiff.get(), row.data(), y, s) < 0) {
                error = memory.error.isEmpty() ? QStringLiteral("The TIFF pixel data is damaged") : memory.error;
                return {};
            }
            uint8_t* out = image.scanLine(int(y)) + s;
            for (uint32_t x = 0; x < l.width; ++x)
                out[size_t(x) * 4] = uint8_t((uint32_t(row[x]) * 255 + 32767) / 65535);
        }
    }
    return image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}

namespace {

void logTiffMessage(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    qCDebug(codecLog, "libtiff: %s: %s", module ? module : "", text);
}

} // namespace

void RouteTiffMessages()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        TIFFSetErrorHandler(logTiffMessage);
        TIFFSetWarningHandler(logTiffMessage);
    });
}

} // namespace Platform
