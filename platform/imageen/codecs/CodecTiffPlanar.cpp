// Stands in for the image library's reader of the TIFF variants Qt's reader does not take.
// SPDX-License-Identifier: MIT
#include "CodecTiffPlanar.h"

#include "CodecLimits.h"
#include "CodecLog.h"

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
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
    uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
    uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, format = SAMPLEFORMAT_UINT, compression = 0;
    bool tiled = false, alpha = false, associatedAlpha = false, hasRange = false;
    double rangeLow = 0, rangeHigh = 1;
    int colourSamples() const { return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ? 1 : 3; }
};

Layout layoutOf(TIFF* tiff)
{
    Layout l;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric);
    l.tiled = TIFFIsTiled(tiff);
    if (l.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &l.tileHeight);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &l.rowsPerStrip);
        l.tileWidth = l.width;
        l.tileHeight = std::min(l.rowsPerStrip, l.height);
    }
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
        // An alpha the samples do not hold is none.
        l.alpha = (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA) && l.samples > l.colourSamples();
        l.associatedAlpha = l.alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    // Floats of another range than 0..1 say so in these two tags.
    double low = 0, high = 0;
    if (TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &low) && TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &high) && high > low) {
        l.hasRange = true;
        l.rangeLow = low;
        l.rangeHigh = high;
    }
    return l;
}

// The variants Qt's TIFF reader refuses or garbles: 16-bit samples in tiles or in separate
// planes, depths between 8 and 16 bits, 32- and 64-bit floats, CIE L*a*b*, and JPEG at more than
// 12 bits (refused here with a message of its own).
bool ownVariant(const Layout& l)
{
    if (l.compression == COMPRESSION_JPEG && l.bits > 12)
        return true;
    const bool grey = (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) && l.samples >= 1;
    const bool colour = (l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_CIELAB) && l.samples >= 3;
    if (!grey && !colour)
        return false;
    if (l.photometric == PHOTOMETRIC_CIELAB)
        return (l.bits == 8 || l.bits == 16) && l.format != SAMPLEFORMAT_IEEEFP;
    if (l.format == SAMPLEFORMAT_IEEEFP)
        return l.bits == 32 || l.bits == 64;
    if (l.format != SAMPLEFORMAT_UINT)
        return false;
    if (l.bits == 16)
        return l.tiled || l.planar == PLANARCONFIG_SEPARATE;
    return l.bits > 8 && l.bits < 16;
}

// Sample `index` of a row of packed samples, as stored (floats as their bits).
uint64_t rawSample(const uint8_t* row, size_t index, int bits)
{
    switch (bits) {
    case 8:
        return row[index];
    case 16:
        return reinterpret_cast<const uint16_t*>(row)[index];
    case 32:
        return reinterpret_cast<const uint32_t*>(row)[index];
    case 64:
        return reinterpret_cast<const uint64_t*>(row)[index];
    default: {
        // Packed most significant bit first, across byte boundaries.
        const size_t first = index * size_t(bits);
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            const size_t bit = first + size_t(i);
            v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
        }
        return v;
    }
    }
}

// A sample on the display's 16-bit scale: integers scaled so their largest value is 65535,
// floats from 0..1 (or the stated sample range) clamped.
uint16_t displayed(uint64_t raw, const Layout& l)
{
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        double f;
        if (l.bits == 64) {
            std::memcpy(&f, &raw, sizeof f);
        } else {
            float single;
            const auto low = uint32_t(raw);
            std::memcpy(&single, &low, sizeof single);
            f = single;
        }
        double v = l.hasRange ? (f - l.rangeLow) / (l.rangeHigh - l.rangeLow) : f;
        v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
        return uint16_t(std::lround(v * 65535));
    }
    const uint64_t largest = (uint64_t(1) << l.bits) - 1;
    return uint16_t((uint64_t(raw) * 65535 + largest / 2) / largest);
}

// Component `which` of a CIE L*a*b* sample as stored: L* (unsigned) as 0..100, a* and b*
// (signed) as themselves.
double labComponent(int which, uint64_t raw, int bits)
{
    if (which == 0)
        return raw * 100.0 / (bits == 8 ? 255 : 65535);
    return bits == 8 ? double(int8_t(raw)) : int16_t(raw) / 256.0;
}

struct TransformCloser
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

// CIE L*a*b* (D50, as TIFF keeps it) to sRGB, adapted to sRGB's white by lcms: 16-bit
// samples to RGBX64, 8-bit ones to 24-bit RGB.
QImage labToSrgb(const std::vector<float>& lab, int width, int height, bool deep, QString& error)
{
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    std::unique_ptr<void, TransformCloser> transform(labProfile && srgb
            ? cmsCreateTransform(
                  labProfile, TYPE_Lab_FLT, srgb, deep ? TYPE_RGBA_16 : TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0)
            : nullptr);
    if (labProfile)
        cmsCloseProfile(labProfile);
    if (srgb)
        cmsCloseProfile(srgb);
    QImage image(width, height, deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (!transform || image.isNull()) {
        error = QStringLiteral("The CIE L*a*b* colours cannot be converted");
        return {};
    }
    image.fill(Qt::white); // lcms leaves the fourth sample of RGBX64 as it finds it
    for (int y = 0; y < height; ++y)
        cmsDoTransform(transform.get(), lab.data() + size_t(y) * size_t(width) * 3, image.scanLine(y), cmsUInt32Number(width));
    return image;
}

} // namespace

bool IsOwnTiffVariant(const QByteArray& data)
{
    MemoryTiff memory { data, 0, {} };
    const TiffPtr tiff = open(memory);
    return tiff && ownVariant(layoutOf(tiff.get()));
}

bool TiffFitsDecodeBudget(const QByteArray& data, QString& error)
{
    MemoryTiff memory { data, 0, {} };
    const TiffPtr tiff = open(memory);
    if (!tiff)
        return true;
    const Layout l = layoutOf(tiff.get());
    const bool tiled = l.tiled;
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

QImage TiffVariantDecode(const QByteArray& data, QString& error)
{
    MemoryTiff memory { data, 0, {} };
    const TiffPtr tiff = open(memory);
    const Layout l = tiff ? layoutOf(tiff.get()) : Layout();
    if (!tiff || !ownVariant(l)) {
        error = memory.error.isEmpty() ? QStringLiteral("Not a TIFF variant this reader knows") : memory.error;
        return {};
    }
    if (l.compression == COMPRESSION_JPEG && l.bits > 12) {
        error = QStringLiteral("TIFF with JPEG compression at %1 bits a sample is not supported").arg(l.bits);
        return {};
    }
    if (l.width == 0 || l.height == 0 || l.width > uint32_t(INT_MAX) || l.height > uint32_t(INT_MAX) || l.tileWidth == 0 || l.tileHeight == 0) {
        error = QStringLiteral("The TIFF header gives no valid picture size");
        return {};
    }
    if (!FitsDecodeBudget(QSize(int(l.width), int(l.height)), error))
        return {};
    const bool lab = l.photometric == PHOTOMETRIC_CIELAB;
    // Three floats a pixel for L*a*b*, four 16-bit samples for the others.
    if (uint64_t(l.width) * l.height * (lab ? 12 : 8) > uint64_t(DecodeBudget())) {
        error = QStringLiteral("The TIFF claims %1 x %2 pixels, more than a picture may take").arg(l.width).arg(l.height);
        return {};
    }
    const int colours = l.colourSamples();
    const int used = colours + (l.alpha ? 1 : 0);
    const bool greyOnly = colours == 1 && !l.alpha;
    QImage image;
    std::vector<float> labSamples;
    if (lab)
        labSamples.resize(size_t(l.width) * l.height * 3);
    else
        image = QImage(int(l.width), int(l.height), greyOnly ? QImage::Format_Grayscale16
                : l.alpha ? (l.associatedAlpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64)
                          : QImage::Format_RGBX64);
    if (!lab && image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(l.width).arg(l.height);
        return {};
    }
    // Pixels no tile or strip reaches stay black rather than hold old memory.
    if (!lab)
        image.fill(0);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    const int chunkSamples = separate ? 1 : l.samples;
    const tmsize_t chunkSize = l.tiled ? TIFFTileSize(tiff.get()) : TIFFStripSize(tiff.get());
    const uint32_t chunks = l.tiled ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    const uint32_t perPlane = separate ? chunks / l.samples : chunks;
    const uint32_t across = (l.width + l.tileWidth - 1) / l.tileWidth;
    const size_t rowBytes = (size_t(l.tileWidth) * size_t(chunkSamples) * l.bits + 7) / 8;
    if (chunkSize <= 0 || perPlane == 0) {
        error = memory.error.isEmpty() ? QStringLiteral("The TIFF pixel data is damaged") : memory.error;
        return {};
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(chunkSize));
    for (uint32_t c = 0; c < perPlane * (separate ? l.samples : 1u); ++c) {
        const uint32_t plane = separate ? c / perPlane : 0;
        const uint32_t index = c % perPlane;
        if (separate && plane >= uint32_t(used))
            break;
        const uint32_t x0 = l.tiled ? index % across * l.tileWidth : 0;
        const uint32_t y0 = l.tiled ? index / across * l.tileHeight : index * l.tileHeight;
        if (y0 >= l.height)
            continue;
        const tmsize_t got = l.tiled ? TIFFReadEncodedTile(tiff.get(), c, buffer.data(), chunkSize)
                                     : TIFFReadEncodedStrip(tiff.get(), c, buffer.data(), chunkSize);
        const uint32_t rows = std::min(l.tileHeight, l.height - y0);
        const uint32_t columns = std::min(l.tileWidth, l.width - x0);
        if (got < 0 || size_t(got) < rowBytes * rows) {
            error = memory.error.isEmpty() ? QStringLiteral("The TIFF pixel data is damaged") : memory.error;
            return {};
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* row = buffer.data() + rowBytes * r;
            const uint32_t y = y0 + r;
            for (uint32_t x = 0; x < columns; ++x) {
                const size_t pixel = size_t(y) * l.width + x0 + x;
                for (int s = 0; s < chunkSamples; ++s) {
                    const int channel = separate ? int(plane) : s;
                    if (channel >= used)
                        break;
                    const uint64_t raw = rawSample(row, size_t(x) * size_t(chunkSamples) + size_t(s), l.bits);
                    if (lab) {
                        if (channel < 3)
                            labSamples[pixel * 3 + size_t(channel)] = float(labComponent(channel, raw, l.bits));
                        continue;
                    }
                    uint16_t v = displayed(raw, l);
                    const bool isAlpha = channel == colours;
                    if (!isAlpha && l.photometric == PHOTOMETRIC_MINISWHITE)
                        v = uint16_t(65535 - v);
                    auto* out = reinterpret_cast<uint16_t*>(image.scanLine(int(y)));
                    if (greyOnly) {
                        out[x0 + x] = v;
                    } else if (isAlpha) {
                        out[size_t(x0 + x) * 4 + 3] = v;
                    } else if (colours == 1) {
                        for (int k = 0; k < 3; ++k)
                            out[size_t(x0 + x) * 4 + size_t(k)] = v;
                    } else {
                        out[size_t(x0 + x) * 4 + size_t(channel)] = v;
                    }
                    if (!l.alpha && !greyOnly)
                        out[size_t(x0 + x) * 4 + 3] = 65535;
                }
            }
        }
    }
    if (lab)
        return labToSrgb(labSamples, int(l.width), int(l.height), l.bits == 16, error);
    return l.associatedAlpha ? image.convertToFormat(QImage::Format_RGBA64) : image;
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
