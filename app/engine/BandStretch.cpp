// SPDX-License-Identifier: MIT
#include "BandStretch.h"

#include "PictureLayout.h"
#include "Resampler.h"
#include "RowThreads.h"

#include <QColorSpace>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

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

} // namespace

// A big block gets pages of its own (mapped), a small one comes from the heap.
struct ResultBlock
{
    uchar* data = nullptr;
    size_t capacity = 0;
    void* mapped = nullptr;
    size_t mappedLength = 0;
    std::unique_ptr<uchar[]> heap;

    ResultBlock() = default;
    ResultBlock(const ResultBlock&) = delete;
    ResultBlock& operator=(const ResultBlock&) = delete;
    ~ResultBlock()
    {
        if (mapped != nullptr)
            munmap(mapped, mappedLength);
    }
};

namespace {

using BlockPtr = std::shared_ptr<ResultBlock>;

size_t bytesPerLine(int width, QImage::Format format)
{
    return (size_t(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
}

// A block whose first use does not pay 4-KiB page faults: a big one gets pages of its own,
// transparent huge pages when the kernel has the free blocks for them ready (asking for them
// otherwise makes the fault wait for the kernel to compact memory), else pages the kernel
// fills in at once (MAP_POPULATE), which costs about 60 % of faulting them in one by one.
// Null when there is no memory for it.
BlockPtr freshBuffer(size_t bytes)
{
    auto block = std::make_shared<ResultBlock>();
    block->capacity = bytes;
    if (bytes < MappedFrom) {
        block->heap.reset(new (std::nothrow) uchar[std::max<size_t>(bytes, 1)]);
        block->data = block->heap.get();
        return block->data != nullptr ? block : nullptr;
    }
    // A margin of free blocks is left to the rest of the system (and to a race with it).
    const bool huge = hugePagesOffered() && freeHugeBlocks() >= bytes / HugePage + 1 + 32;
    const size_t length = huge ? bytes + HugePage : bytes;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | (huge ? 0 : MAP_POPULATE), -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    block->mapped = base;
    block->mappedLength = length;
    block->data = static_cast<uchar*>(base);
    if (huge) {
        // Huge pages cover aligned 2-MiB ranges only; the head before the first is never touched.
        block->data += (HugePage - reinterpret_cast<quintptr>(block->data) % HugePage) % HugePage;
        madvise(block->data, bytes, MADV_HUGEPAGE);
    }
    return block;
}

// Writes every page of the block once, so that the kernel hands them all out now.
void touchPages(const ResultBlock& block)
{
    constexpr size_t Page = 4096;
    const int pages = int(std::min<size_t>((block.capacity + Page - 1) / Page, INT_MAX));
    Platform::RunInParallel(pages, Platform::ResampleThreads(), 256, [&](int begin, int end) {
        for (int page = begin; page < end; ++page)
            block.data[size_t(page) * Page] = 0;
    });
}

// The smallest free block that holds `bytes`, but none more than twice as large: a small
// result does not keep a large block from going.
BlockPtr freeBlockFor(const std::vector<BlockPtr>& pool, size_t bytes)
{
    BlockPtr best;
    for (const BlockPtr& block : pool) {
        if (block.use_count() == 1 && block->capacity >= bytes && block->capacity / 2 <= bytes
            && (!best || block->capacity < best->capacity))
            best = block;
    }
    return best;
}

// An image of the given size laid into block, which it keeps alive as long as it (or any
// copy of it) lives.
QImage imageIn(const BlockPtr& block, int width, int height, QImage::Format format)
{
    auto holder = std::make_unique<BlockPtr>(block);
    QImage image(
        block->data, width, height, qsizetype(bytesPerLine(width, format)), format,
        [](void* info) { std::unique_ptr<BlockPtr>(static_cast<BlockPtr*>(info)); }, holder.get());
    if (image.isNull())
        return {};
    static_cast<void>(holder.release()); // released by the image's cleanup from here on
    return image;
}

// Memory the system can hand out without swapping (MemAvailable: free memory and the page
// cache it can drop), else the free memory alone.
size_t availableMemory()
{
    if (std::FILE* file = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, file) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(file);
        if (found)
            return size_t(kib) * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : 0;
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

QImage BandStretcher::takeBuffer(int width, int height, QImage::Format format)
{
    const size_t bytes = bytesPerLine(width, format) * size_t(height);
    BlockPtr block = freeBlockFor(m_pool, bytes);
    if (block) {
        // Last used goes last: the pool forgets the longest unused first.
        std::erase(m_pool, block);
    } else {
        block = freshBuffer(bytes);
        if (!block)
            return {};
    }
    keep(block);
    return imageIn(block, width, height, format);
}

void BandStretcher::dropFree()
{
    std::erase_if(m_pool, [](const BlockPtr& block) { return block.use_count() == 1; });
}

void BandStretcher::keep(const BlockPtr& block)
{
    m_pool.push_back(block);
    if (m_pool.size() > PoolSize)
        m_pool.erase(m_pool.begin());
}

void BandStretcher::prepare(const QImage& master)
{
    if (master.isNull()) {
        dropFree();
        return;
    }
    const size_t bytes = bytesPerLine(master.width(), Platform::OwnLayout(master)) * size_t(master.height());
    const BlockPtr ready = freeBlockFor(m_pool, bytes);
    std::erase_if(m_pool, [&](const BlockPtr& block) { return block.use_count() == 1 && block != ready; });
    if (ready || bytes > availableMemory() / 2)
        return;
    const BlockPtr block = freshBuffer(bytes);
    if (!block)
        return;
    touchPages(*block);
    keep(block);
}

size_t BandStretcher::keptBytes() const
{
    size_t bytes = 0;
    for (const BlockPtr& block : m_pool)
        bytes += block->capacity;
    return bytes;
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

    const QImage::Format format = Platform::OwnLayout(master);
    const QImage source = master.format() == format ? master : master.convertToFormat(format);
    if (source.isNull())
        return false;

    QImage result = takeBuffer(width, height, format);
    if (result.isNull())
        return false;
    // The preview shows in the master's colours: its profile goes along.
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

    out.band = std::move(bandImage);
    out.result = std::move(result);
    return true;
}

} // namespace Quorrel
