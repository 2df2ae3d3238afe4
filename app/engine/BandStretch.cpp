// SPDX-License-Identifier: MIT
#include "BandStretch.h"

#include "Resampler.h"
#include "RowThreads.h"

#include <QColorSpace>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/mman.h>

namespace Quorrel {

namespace {

constexpr size_t PoolSize = 3;

// Rows [from, from + count) of `in` into rows [to, to + count) of `out`, which has in's format.
void copyRows(const QImage& in, int from, uchar* outBase, size_t outStride, int to, int count)
{
    const uchar* inBase = in.constBits();
    const size_t inStride = size_t(in.bytesPerLine());
    const size_t rowBytes = size_t(in.width()) * size_t(in.depth() / 8);
    const int grain = int(std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(1, outStride)));
    // Rows that lie back to back in both are one copy: large copies bypass the cache and
    // skip reading the target's lines before writing them.
    const bool contiguous = inStride == outStride;
    Platform::RunInParallel(count, Platform::ResampleThreads(), grain, [&](int begin, int end) {
        if (contiguous) {
            std::memcpy(outBase + size_t(to + begin) * outStride, inBase + size_t(from + begin) * inStride,
                size_t(end - begin) * outStride);
            return;
        }
        for (int y = begin; y < end; ++y)
            std::memcpy(outBase + size_t(to + y) * outStride, inBase + size_t(from + y) * inStride, rowBytes);
    });
}

constexpr size_t HugePage = size_t(2) << 20;
// Smaller buffers come from the heap like any QImage: their faults cost little.
constexpr size_t MappedFrom = size_t(8) << 20;

bool hugePagesOffered()
{
    static const bool offered = [] {
        char setting[128] = {};
        std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (file == nullptr)
            return false;
        const bool read = std::fgets(setting, sizeof setting, file) != nullptr;
        std::fclose(file);
        return read && (std::strstr(setting, "[always]") || std::strstr(setting, "[madvise]"));
    }();
    return offered;
}

// The 2-MiB blocks the kernel holds free right now (order 9 and above in /proc/buddyinfo):
// huge pages taken from these cost no compaction.
size_t freeHugeBlocks()
{
    std::FILE* file = std::fopen("/proc/buddyinfo", "r");
    if (file == nullptr)
        return 0;
    size_t blocks = 0;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        // "Node 0, zone   Normal  c0 c1 ... c10": the counts of free blocks by order.
        const char* counts = std::strstr(line, "zone");
        if (counts == nullptr)
            continue;
        counts += 4;
        while (*counts == ' ')
            ++counts;
        while (*counts != ' ' && *counts != '\0')
            ++counts;
        char* next = nullptr;
        for (int order = 0;; ++order, counts = next) {
            const unsigned long long count = std::strtoull(counts, &next, 10);
            if (next == counts)
                break;
            if (order >= 9)
                blocks += size_t(count) << std::min(order - 9, 20);
        }
    }
    std::fclose(file);
    return blocks;
}

struct Mapping
{
    void* base;
    size_t length;
};

void unmap(void* info)
{
    const std::unique_ptr<Mapping> mapping(static_cast<Mapping*>(info));
    munmap(mapping->base, mapping->length);
}

// A buffer whose first call does not pay 4-KiB page faults: a big one gets pages of its
// own, transparent huge pages when the kernel has the free blocks for them ready (asking for
// them otherwise makes the fault wait for the kernel to compact memory), else pages the kernel
// fills in at once (MAP_POPULATE), which costs about 60 % of faulting them in one by one.
QImage freshBuffer(int width, int height, QImage::Format format)
{
    const qsizetype stride = (qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const size_t bytes = size_t(stride) * size_t(height);
    if (bytes < MappedFrom)
        return QImage(width, height, format);
    // A margin of free blocks is left to the rest of the system (and to a race with it).
    const bool huge = hugePagesOffered() && freeHugeBlocks() >= bytes / HugePage + 1 + 32;
    const size_t length = huge ? bytes + HugePage : bytes;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | (huge ? 0 : MAP_POPULATE), -1, 0);
    if (base == MAP_FAILED)
        return QImage(width, height, format);
    uchar* first = static_cast<uchar*>(base);
    if (huge) {
        // Huge pages cover aligned 2-MiB ranges only; the head before the first is never touched.
        first += (HugePage - reinterpret_cast<quintptr>(first) % HugePage) % HugePage;
        madvise(first, bytes, MADV_HUGEPAGE);
    }
    auto mapping = std::make_unique<Mapping>(Mapping { base, length });
    QImage image(first, width, height, stride, format, unmap, mapping.get());
    if (image.isNull()) {
        munmap(base, length);
        return {};
    }
    static_cast<void>(mapping.release()); // unmapped by the image's cleanup from here on
    return image;
}

} // namespace

QImage RowsView(const QImage& owner, int top, int rows, QImage::Format as)
{
    if (as == QImage::Format_Invalid)
        as = owner.format();
    auto keeper = std::make_unique<QImage>(owner);
    const uchar* first = keeper->constBits() + size_t(top) * size_t(keeper->bytesPerLine());
    const QImage view(
        first, keeper->width(), rows, keeper->bytesPerLine(), as,
        [](void* info) { std::unique_ptr<QImage>(static_cast<QImage*>(info)); }, keeper.get());
    if (view.isNull())
        return {};
    static_cast<void>(keeper.release()); // owned by the view's cleanup from here on
    return view;
}

int NewBandHeight(int rows, int scale)
{
    // long double keeps exact halves exact; nearbyint rounds them to even.
    const long double exact = static_cast<long double>(rows) * scale / 100.0L;
    return static_cast<int>(std::clamp(std::nearbyint(exact), 0.0L, static_cast<long double>(INT_MAX)));
}

BandRows ClampBand(int top, int bottom, int height)
{
    return { std::clamp(top, 0, height), std::clamp(bottom, 0, height) };
}

int StretchedHeight(int height, int top, int bottom, int scale)
{
    const BandRows band = ClampBand(top, bottom, height);
    if (band.isEmpty())
        return 0;
    const qint64 stretched = qint64(height) - band.rows() + NewBandHeight(band.rows(), scale);
    return stretched > 0 && stretched <= INT_MAX ? int(stretched) : 0;
}

QImage::Format StretchFormat(const QImage& image)
{
    const QImage::Format format = image.format();
    switch (format) {
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Invalid:
        return format;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        // A palette's entries are 8-bit colours with straight alpha.
        if (image.hasAlphaChannel())
            return QImage::Format_ARGB32;
        return image.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    case QImage::Format_Alpha8:
        return QImage::Format_ARGB32_Premultiplied;
    default:
        break;
    }
    // Packed and wide formats (RGB16, RGB555, ARGB4444, RGB30, A2RGB30, the float ones ...): 8
    // bits a channel hold them when none of their channels is wider, else 16 (floats are taken to
    // 0..1 in 16 bits); alpha stays straight or premultiplied as it was.
    const QPixelFormat pixel = image.pixelFormat();
    const bool deep = pixel.typeInterpretation() == QPixelFormat::FloatingPoint
        || std::max({ pixel.redSize(), pixel.greenSize(), pixel.blueSize(), pixel.alphaSize() }) > 8;
    const bool premultiplied = pixel.premultiplied() == QPixelFormat::Premultiplied;
    if (pixel.alphaUsage() != QPixelFormat::UsesAlpha)
        return deep ? QImage::Format_RGBX64 : QImage::Format_RGB888;
    if (deep)
        return premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    return premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

QImage BandStretcher::takeBuffer(int width, int height, QImage::Format format)
{
    for (auto it = m_pool.begin(); it != m_pool.end(); ++it) {
        if (it->width() == width && it->height() == height && it->format() == format && it->isDetached()) {
            QImage reused = std::move(*it);
            m_pool.erase(it);
            return reused;
        }
    }
    return freshBuffer(width, height, format);
}

void BandStretcher::dropFree()
{
    std::erase_if(m_pool, [](const QImage& image) { return image.isDetached(); });
}

void BandStretcher::keep(const QImage& buffer)
{
    m_pool.push_back(buffer);
    if (m_pool.size() > PoolSize)
        m_pool.erase(m_pool.begin());
}

bool BandStretcher::stretch(const QImage& master, int top, int bottom, int scale, Preview& out)
{
    if (master.isNull())
        return false;
    const int height = StretchedHeight(master.height(), top, bottom, scale);
    if (height == 0)
        return false;
    const BandRows band = ClampBand(top, bottom, master.height());
    const int newRows = NewBandHeight(band.rows(), scale);
    const int width = master.width();

    // The previous preview's buffers go back to the pool before new ones are taken.
    out = {};

    const QImage::Format format = StretchFormat(master);
    const QImage source = master.format() == format ? master : master.convertToFormat(format);
    if (source.isNull())
        return false;

    QImage result = takeBuffer(width, height, format);
    if (result.isNull())
        return false;
    // The preview shows in the master's colours: its profile goes along (before the buffer is
    // shared with the pool, so that no copy is made).
    result.setColorSpace(master.colorSpace());
    uchar* base = result.bits();
    const size_t stride = size_t(result.bytesPerLine());

    // The band as it is: the source's own rows.
    QImage bandImage = RowsView(source, band.top, band.rows());
    if (bandImage.isNull())
        bandImage = source.copy(0, band.top, width, band.rows());
    if (bandImage.isNull())
        return false;
    bandImage.setColorSpace(master.colorSpace());

    // Free buffers of other sizes would only hold memory; they go before any page is written.
    dropFree();

    copyRows(source, 0, base, stride, 0, band.top);
    copyRows(source, band.bottom, base, stride, band.top + newRows, master.height() - band.bottom);
    if (newRows > 0)
        Platform::ResampleRowsInto(bandImage, 0, band.rows(), result, band.top, newRows, Platform::rfBicubic);

    keep(result);
    out.band = std::move(bandImage);
    out.result = std::move(result);
    return true;
}

} // namespace Quorrel
