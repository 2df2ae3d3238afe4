// SPDX-License-Identifier: MIT
#include "CodecPngWrite.h"

#include "HuffmanDeflate.h"
#include "ParallelDeflate.h"
#include "PngWriteLayout.h"
#include "RowThreads.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <zlib.h>

namespace Platform {

namespace {

constexpr size_t kBlockBytes = size_t(1024) * 1024; // about a block of picture data per job
constexpr size_t kDictionary = size_t(32) * 1024;
// zlib's level for flat blocks: on screenshots level 7 is 2 % smaller than the default 6 for
// 15 % more time; 8 and 9 gain another 2 % for twice and five times the time.
constexpr int kFlatLevel = 7;
// And for filtered blocks with repeats: as small as level 6 at a third of its time.
constexpr int kMatchLevel = 3;
// The sample a block's compression is chosen on, and how much smaller than Huffman codes
// alone the match search must make it (in percent of their size) to be chosen.
constexpr size_t kTrialBytes = size_t(64) * 1024;
constexpr size_t kMatchGainPercent = 97;

void putU32(QByteArray& out, quint32 value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

quint32 chunkCrc(const char type[4], const QByteArray& data)
{
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size())));
}

QByteArray chunk(const char type[4], const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + 12);
    putU32(out, quint32(data.size()));
    out.append(type, 4);
    out.append(data);
    putU32(out, chunkCrc(type, data));
    return out;
}

// One filter applied to a row, returning the sum of magnitudes of the filtered bytes as signed
// values (the usual heuristic for choosing a PNG filter). The loops have no branches
// so that the compiler vectorises them; the first pixel has no left neighbour.
template<size_t bpp, typename Predict>
uint64_t applyFilter(const uint8_t* __restrict row, const uint8_t* __restrict prior, size_t length,
    uint8_t* __restrict out, Predict predict)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < std::min(bpp, length); ++i) {
        out[i] = uint8_t(row[i] - predict(0, prior[i], 0));
        sum += out[i] < 128 ? out[i] : 256u - out[i];
    }
    // Pieces of at most 2^24 bytes keep the 32-bit sum of magnitudes (128 at most a byte) exact.
    constexpr size_t kPiece = size_t(1) << 24;
    for (size_t begin = bpp; begin < length; begin += kPiece) {
        const size_t end = std::min(length, begin + kPiece);
        uint32_t partial = 0;
        for (size_t i = begin; i < end; ++i) {
            const uint8_t v = uint8_t(row[i] - predict(row[i - bpp], prior[i], prior[i - bpp]));
            out[i] = v;
            partial += v < 128 ? v : 256u - v;
        }
        sum += partial;
    }
    return sum;
}

int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters one row each of the five ways and keeps the one with the smallest sum, as libpng and
// Pillow choose. prior is the row above (zeros above the first row). The pixel size is a
// constant of each instance, so that the loops are vectorised without run-time checks.
template<size_t bpp>
void filterRow(
    const uint8_t* row, const uint8_t* prior, size_t length, uint8_t* out, std::vector<uint8_t>& scratch)
{
    scratch.resize(5 * length);
    uint8_t* f[5];
    for (int k = 0; k < 5; ++k)
        f[k] = scratch.data() + size_t(k) * length;
    const uint64_t sums[5] = {
        applyFilter<bpp>(row, prior, length, f[0], [](int, int, int) { return 0; }),
        applyFilter<bpp>(row, prior, length, f[1], [](int a, int, int) { return a; }),
        applyFilter<bpp>(row, prior, length, f[2], [](int, int b, int) { return b; }),
        applyFilter<bpp>(row, prior, length, f[3], [](int a, int b, int) { return (a + b) >> 1; }),
        applyFilter<bpp>(row, prior, length, f[4], paeth),
    };
    const int best = int(std::min_element(sums, sums + 5) - sums);
    out[0] = uint8_t(best);
    std::copy(f[best], f[best] + length, out + 1);
}

// Filters a row with the pixel size of the layout.
void filterLayoutRow(size_t bpp, const uint8_t* row, const uint8_t* prior, size_t length, uint8_t* out,
    std::vector<uint8_t>& scratch)
{
    switch (bpp) {
    case 1: return filterRow<1>(row, prior, length, out, scratch);
    case 2: return filterRow<2>(row, prior, length, out, scratch);
    case 3: return filterRow<3>(row, prior, length, out, scratch);
    case 4: return filterRow<4>(row, prior, length, out, scratch);
    case 6: return filterRow<6>(row, prior, length, out, scratch);
    default: return filterRow<8>(row, prior, length, out, scratch);
    }
}

// Whether rows [first, end) repeat most of their bytes from the pixel to their left, as
// screenshots and drawings do and photographs never.
template<typename RowAt>
bool looksFlat(const RowAt& rowAt, bool packs, size_t rowBytes, size_t bpp, int first, int end)
{
    std::vector<uint8_t> line(packs ? rowBytes : 0);
    uint64_t same = 0;
    uint64_t all = 0;
    for (int y = first; y < end; ++y) {
        const uint8_t* row = rowAt(y, line.data());
        uint32_t repeats = 0; // a row holds fewer than 2^31 bytes
        for (size_t i = bpp; i < rowBytes; ++i)
            repeats += row[i] == row[i - bpp];
        same += repeats;
        all += rowBytes > bpp ? rowBytes - bpp : 0;
    }
    return all == 0 || same * 2 >= all;
}

// Whether filtered rows hold repeats that a match search finds: tried on a sample of them,
// zlib's fastest level against Huffman codes alone (whose size follows from the counts).
// Photographs with noise in every sample hardly repeat; pixels whose channels vary together,
// or smooth areas, repeat as patterns a few pixels long.
bool repeatsFound(const std::vector<uint8_t>& filtered)
{
    const size_t sample = std::min(filtered.size(), kTrialBytes);
    if (sample == 0)
        return false;
    z_stream stream {};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return true;
    std::vector<uint8_t> out(deflateBound(&stream, uLong(sample)));
    stream.next_in = const_cast<Bytef*>(filtered.data());
    stream.avail_in = uInt(sample);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const size_t matched = size_t(stream.total_out);
    deflateEnd(&stream);
    return matched * 100 < HuffmanDeflatedSize(filtered.data(), sample) * kMatchGainPercent;
}

QByteArray header(QSize size, int bitDepth, int colourType, int dotsPerMeterX, int dotsPerMeterY)
{
    QByteArray ihdr;
    putU32(ihdr, quint32(size.width()));
    putU32(ihdr, quint32(size.height()));
    ihdr.append(char(bitDepth));
    ihdr.append(char(colourType));
    ihdr.append(3, char(0)); // deflate, adaptive filtering, not interlaced
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
    if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
        QByteArray phys;
        putU32(phys, quint32(dotsPerMeterX));
        putU32(phys, quint32(dotsPerMeterY));
        phys.append(char(1)); // per metre
        out += chunk("pHYs", phys);
    }
    return out;
}

// How the picture data is cut into blocks: a block's rows depend only on the picture's
// height and the bytes of its rows.
struct BlockLayout
{
    BlockLayout(int height, size_t pixelBytes, size_t rowBytes)
        : height(height)
        , bpp(pixelBytes)
        , rowBytes(rowBytes)
        , lineBytes(rowBytes + 1)
        , rowsPerBlock(int(std::max<size_t>(1, kBlockBytes / lineBytes)))
        , blocks((height + rowsPerBlock - 1) / rowsPerBlock)
        // At most one block's rows, since a block holds at least 32 KiB or a single row.
        , contextRows(int((kDictionary + lineBytes - 1) / lineBytes))
    {
    }
    int firstRow(int block) const { return block * rowsPerBlock; }
    int endRow(int block) const { return std::min(height, firstRow(block) + rowsPerBlock); }
    // The first row that compressing `block` reads: the previous block's rows are looked at to
    // know how they were written (its last rows are the block's dictionary), and the row above
    // them is the filters' prior.
    int firstRowRead(int block) const { return std::max(0, firstRow(std::max(0, block - 1)) - 1); }

    int height;
    size_t bpp;
    size_t rowBytes;
    size_t lineBytes;
    int rowsPerBlock;
    int blocks;
    int contextRows;
};

// Blocks [begin, end) of the picture data, row y's samples read as rowAt(y, scratch) (which
// makes them in scratch, rowBytes long, where packs; every row from firstRowRead(begin) to
// endRow(end - 1) must be there). Each block is written the way that suits it; the choice
// depends on its rows and those before it alone, so the pieces are the same however the
// picture's rows reach here. Empty when memory ran out.
template<typename RowAt>
QList<QByteArray> compressBlocks(const BlockLayout& layout, const RowAt& rowAt, bool packs,
    TParallelDeflate& deflater, int begin, int end)
{
    const size_t rowBytes = layout.rowBytes;
    const size_t lineBytes = layout.lineBytes;
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const auto isFlat = [&](int index) {
        return looksFlat(rowAt, packs, rowBytes, layout.bpp, layout.firstRow(index), layout.endRow(index));
    };
    // Rows [first, end) as the stream holds them: filtered row by row, or as they are.
    const auto putRows = [&](int first, int end, bool flat, std::vector<uint8_t>& out,
                             std::vector<uint8_t>& scratch) {
        const size_t at = out.size();
        out.resize(at + size_t(end - first) * lineBytes);
        // Rows made in lines alternate between two of them: the one above stays the prior.
        std::vector<uint8_t> lines[2];
        if (packs)
            for (std::vector<uint8_t>& line : lines)
                line.resize(rowBytes);
        const uint8_t* prior = first > 0 ? rowAt(first - 1, lines[(first - 1) & 1].data()) : zeros.data();
        for (int y = first; y < end; ++y) {
            uint8_t* target = out.data() + at + size_t(y - first) * lineBytes;
            const uint8_t* row = rowAt(y, lines[y & 1].data());
            if (flat) {
                target[0] = 0; // no filter
                std::memcpy(target + 1, row, rowBytes);
            } else {
                filterLayoutRow(layout.bpp, row, prior, rowBytes, target, scratch);
            }
            prior = row;
        }
    };
    return deflater.deflate(begin, end, [&](int index, TDeflateBlock& block) {
        std::vector<uint8_t> scratch;
        const int first = layout.firstRow(index);
        const bool flat = isFlat(index);
        putRows(first, layout.endRow(index), flat, block.data, scratch);
        if (flat || repeatsFound(block.data)) {
            // Repeats are matched far back: in flat blocks (screenshots) unfiltered rows
            // compress best, 30 % smaller than filtered ones. The rows just before the block,
            // as the stream holds them, are its dictionary.
            block.level = flat ? kFlatLevel : kMatchLevel;
            block.strategy = Z_DEFAULT_STRATEGY;
            if (index > 0)
                putRows(std::max(0, first - layout.contextRows), first, isFlat(index - 1), block.before, scratch);
        } else {
            // Filtered rows of a photograph with noise in every sample: Huffman codes alone
            // make them 10 % smaller than a match search at level 6 does (which codes the
            // matches it finds worse), at a fraction of its time.
            block.strategy = Z_HUFFMAN_ONLY;
        }
    });
}

// Each piece is an IDAT chunk of its own; their checksums are taken side by side too, and
// the pieces written as they are, not copied into chunks.
bool writeChunks(QIODevice* device, const QList<QByteArray>& pieces)
{
    std::vector<quint32> crcs(size_t(pieces.size()));
    RunInParallel(int(pieces.size()), 0, 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            crcs[size_t(i)] = chunkCrc("IDAT", pieces[i]);
    });
    bool written = true;
    for (qsizetype i = 0; i < pieces.size() && written; ++i) {
        QByteArray prefix;
        putU32(prefix, quint32(pieces[i].size()));
        prefix.append("IDAT", 4);
        QByteArray crc;
        putU32(crc, crcs[size_t(i)]);
        written = device->write(prefix) == prefix.size() && device->write(pieces[i]) == pieces[i].size()
            && device->write(crc) == crc.size();
    }
    return written;
}

QString outOfMemory()
{
    return QStringLiteral("Not enough memory to write the picture");
}

} // namespace

bool WritePng(const QImage& source, QIODevice* device, QString& error)
{
    const PngWriteLayout layout(source);
    if (layout.isNull()) {
        error = outOfMemory();
        return false;
    }
    const QImage& image = layout.image();
    const BlockLayout blocks(image.height(), layout.pixelBytes(), layout.rowBytes());
    TParallelDeflate deflater(blocks.blocks);
    const QList<QByteArray> pieces = compressBlocks(
        blocks, [&](int y, uint8_t* scratch) { return layout.row(y, scratch); }, layout.packs(), deflater, 0,
        blocks.blocks);
    if (pieces.isEmpty()) {
        error = outOfMemory();
        return false;
    }
    const QByteArray head
        = header(image.size(), layout.bitDepth(), layout.colourType(), image.dotsPerMeterX(), image.dotsPerMeterY());
    const QByteArray end = chunk("IEND", {});
    const bool written = device->write(head) == head.size() && writeChunks(device, pieces)
        && device->write(end) == end.size();
    if (!written)
        error = device->errorString();
    return written;
}

struct TPngRowWriter::Blocks
{
    Blocks(QSize size, const PngWriteLayout& rows)
        : rowLayout(rows)
        , layout(size.height(), rows.pixelBytes(), rows.rowBytes())
        , deflater(layout.blocks)
        , run(std::max(1, EffectiveThreads(0)))
    {
        if (rowLayout.packs())
            scratch.resize(rowLayout.rowBytes());
    }
    PngWriteLayout rowLayout;
    BlockLayout layout;
    TParallelDeflate deflater;
    int run; // blocks compressed side by side
    int nextBlock = 0;
    int firstRow = 0; // of rows
    int rowCount = 0;
    std::vector<uint8_t> rows; // as the file stores them
    std::vector<uint8_t> scratch;
};

TPngRowWriter::TPngRowWriter(QIODevice* device, QSize size, bool alpha, int dotsPerMeterX, int dotsPerMeterY)
    : TPngRowWriter(device, size, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888, false, dotsPerMeterX,
          dotsPerMeterY)
{
}

TPngRowWriter::TPngRowWriter(QIODevice* device, QSize size, QImage::Format format, bool greyPixels,
    int dotsPerMeterX, int dotsPerMeterY)
    : m_device(device)
    , m_blocks(std::make_unique<Blocks>(size, PngWriteLayout(format, size.width(), greyPixels)))
{
    const PngWriteLayout& rows = m_blocks->rowLayout;
    const QByteArray head = header(size, rows.bitDepth(), rows.colourType(), dotsPerMeterX, dotsPerMeterY);
    if (device->write(head) != head.size())
        m_error = device->errorString();
}

TPngRowWriter::~TPngRowWriter() = default;

bool TPngRowWriter::addRow(const uint8_t* row)
{
    if (!m_error.isEmpty())
        return false;
    Blocks& b = *m_blocks;
    const size_t rowBytes = b.layout.rowBytes;
    const uint8_t* stored = b.rowLayout.pack(row, b.scratch.data());
    try {
        b.rows.insert(b.rows.end(), stored, stored + rowBytes);
    } catch (const std::bad_alloc&) {
        m_error = outOfMemory();
        return false;
    }
    ++b.rowCount;
    const int through = std::min(b.layout.blocks, b.nextBlock + b.run);
    if (b.firstRow + b.rowCount == b.layout.endRow(through - 1))
        return compress(through);
    return true;
}

bool TPngRowWriter::compress(int through)
{
    Blocks& b = *m_blocks;
    const size_t rowBytes = b.layout.rowBytes;
    const QList<QByteArray> pieces = compressBlocks(
        b.layout, [&](int y, uint8_t*) { return b.rows.data() + size_t(y - b.firstRow) * rowBytes; }, false,
        b.deflater, b.nextBlock, through);
    if (pieces.isEmpty()) {
        m_error = outOfMemory();
        return false;
    }
    if (!writeChunks(m_device, pieces)) {
        m_error = m_device->errorString();
        return false;
    }
    b.nextBlock = through;
    // Only the rows the next blocks read are kept.
    const int keepFrom = through < b.layout.blocks ? b.layout.firstRowRead(through) : b.firstRow + b.rowCount;
    const int dropped = keepFrom - b.firstRow;
    b.rows.erase(b.rows.begin(), b.rows.begin() + ptrdiff_t(size_t(dropped) * rowBytes));
    b.firstRow = keepFrom;
    b.rowCount -= dropped;
    return true;
}

bool TPngRowWriter::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_blocks->nextBlock != m_blocks->layout.blocks) {
        m_error = QStringLiteral("The picture ended before its last row");
        return false;
    }
    const QByteArray end = chunk("IEND", {});
    if (m_device->write(end) != end.size()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

QByteArray PngEncode(const QImage& image, QString& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!WritePng(image, &buffer, error))
        return {};
    return bytes;
}

} // namespace Platform
