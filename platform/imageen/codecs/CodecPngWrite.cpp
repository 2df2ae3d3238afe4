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
bool looksFlat(const PngWriteLayout& layout, int first, int end)
{
    const size_t bpp = layout.pixelBytes();
    const size_t rowBytes = layout.rowBytes();
    std::vector<uint8_t> line(layout.packs() ? rowBytes : 0);
    uint64_t same = 0;
    uint64_t all = 0;
    for (int y = first; y < end; ++y) {
        const uint8_t* row = layout.row(y, line.data());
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

QByteArray header(const PngWriteLayout& layout)
{
    const QImage& image = layout.image();
    QByteArray ihdr;
    putU32(ihdr, quint32(image.width()));
    putU32(ihdr, quint32(image.height()));
    ihdr.append(char(layout.bitDepth()));
    ihdr.append(char(layout.colourType()));
    ihdr.append(3, char(0)); // deflate, adaptive filtering, not interlaced
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys;
        putU32(phys, quint32(image.dotsPerMeterX()));
        putU32(phys, quint32(image.dotsPerMeterY()));
        phys.append(char(1)); // per metre
        out += chunk("pHYs", phys);
    }
    return out;
}

} // namespace

bool WritePng(const QImage& source, QIODevice* device, QString& error)
{
    const PngWriteLayout layout(source);
    if (layout.isNull()) {
        error = QStringLiteral("Not enough memory to write the picture");
        return false;
    }
    const QImage& image = layout.image();
    const size_t bpp = layout.pixelBytes();
    const size_t rowBytes = layout.rowBytes();
    const size_t lineBytes = rowBytes + 1;
    const int rowsPerBlock = int(std::max<size_t>(1, kBlockBytes / lineBytes));
    const int blocks = (image.height() + rowsPerBlock - 1) / rowsPerBlock;
    // At most one block's rows, since a block holds at least 32 KiB or a single row.
    const int contextRows = int((kDictionary + lineBytes - 1) / lineBytes);
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const auto blockRows = [&](int index) {
        const int first = index * rowsPerBlock;
        return std::pair { first, std::min(image.height(), first + rowsPerBlock) };
    };
    const auto isFlat = [&](int index) {
        const auto [first, end] = blockRows(index);
        return looksFlat(layout, first, end);
    };
    // Rows [first, end) as the stream holds them: filtered row by row, or as they are.
    const auto putRows = [&](int first, int end, bool flat, std::vector<uint8_t>& out,
                             std::vector<uint8_t>& scratch) {
        const size_t at = out.size();
        out.resize(at + size_t(end - first) * lineBytes);
        // Rows the layout makes alternate between two lines: the one above stays the prior.
        std::vector<uint8_t> lines[2];
        if (layout.packs())
            for (std::vector<uint8_t>& line : lines)
                line.resize(rowBytes);
        const uint8_t* prior = first > 0 ? layout.row(first - 1, lines[(first - 1) & 1].data()) : zeros.data();
        for (int y = first; y < end; ++y) {
            uint8_t* target = out.data() + at + size_t(y - first) * lineBytes;
            const uint8_t* row = layout.row(y, lines[y & 1].data());
            if (flat) {
                target[0] = 0; // no filter
                std::memcpy(target + 1, row, rowBytes);
            } else {
                filterLayoutRow(bpp, row, prior, rowBytes, target, scratch);
            }
            prior = row;
        }
    };
    const QList<QByteArray> pieces = DeflateInParallel(blocks, [&](int index, TDeflateBlock& block) {
        std::vector<uint8_t> scratch;
        const auto [first, end] = blockRows(index);
        const bool flat = isFlat(index);
        putRows(first, end, flat, block.data, scratch);
        if (flat || repeatsFound(block.data)) {
            // Repeats are matched far back: in flat blocks (screenshots) unfiltered rows
            // compress best, 30 % smaller than filtered ones. The rows just before the block,
            // as the stream holds them, are its dictionary.
            block.level = flat ? kFlatLevel : kMatchLevel;
            block.strategy = Z_DEFAULT_STRATEGY;
            if (index > 0)
                putRows(std::max(0, first - contextRows), first, isFlat(index - 1), block.before, scratch);
        } else {
            // Filtered rows of a photograph with noise in every sample: Huffman codes alone
            // make them 10 % smaller than a match search at level 6 does (which codes the
            // matches it finds worse), at a fraction of its time.
            block.strategy = Z_HUFFMAN_ONLY;
        }
    });
    if (pieces.isEmpty()) {
        error = QStringLiteral("Not enough memory to write the picture");
        return false;
    }
    // Each piece is an IDAT chunk of its own; their checksums are taken side by side too, and
    // the pieces written as they are, not copied into chunks.
    std::vector<quint32> crcs(size_t(pieces.size()));
    RunInParallel(int(pieces.size()), 0, 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            crcs[size_t(i)] = chunkCrc("IDAT", pieces[i]);
    });
    const QByteArray head = header(layout);
    bool written = device->write(head) == head.size();
    for (qsizetype i = 0; i < pieces.size() && written; ++i) {
        QByteArray prefix;
        putU32(prefix, quint32(pieces[i].size()));
        prefix.append("IDAT", 4);
        QByteArray crc;
        putU32(crc, crcs[size_t(i)]);
        written = device->write(prefix) == prefix.size() && device->write(pieces[i]) == pieces[i].size()
            && device->write(crc) == crc.size();
    }
    const QByteArray end = chunk("IEND", {});
    written = written && device->write(end) == end.size();
    if (!written)
        error = device->errorString();
    return written;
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
