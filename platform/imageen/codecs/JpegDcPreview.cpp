// SPDX-License-Identifier: MIT
#include "JpegDcPreview.h"

#include "RowThreads.h"

#include <QtEndian>
#include <algorithm>
#include <array>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QElapsedTimer>
#include <jpeglib.h>

namespace Platform {

namespace {

// Entropy data shorter than this is read by one thread: the split would not pay.
constexpr size_t kSplitFrom = size_t(1) << 20;
// The block starts the second half's reader notes for the first half's to meet it at.
constexpr size_t kMeetingPoints = 4096;
constexpr int kLookahead = 11;
constexpr int kMaxBlocksInMcu = 10;

// A Huffman table for reading: codes up to kLookahead bits from one look-up, longer ones by
// their lengths' ranges (the JPEG standard's F.2.2.3).
struct HuffTable
{
    // length << 8 | value, 0 for codes longer than kLookahead bits.
    std::array<uint16_t, 1 << kLookahead> fast {};
    // For AC tables: the bits one coefficient takes in all (code and its value's bits) << 8 | how
    // far it moves along the block (64 for the end of block), 0 for longer codes.
    std::array<uint16_t, 1 << kLookahead> skip {};
    std::array<int32_t, 18> maxCode {};
    std::array<int32_t, 17> valueOffset {};
    std::array<uint8_t, 256> values {};

    bool build(const JHUFF_TBL& table, bool ac)
    {
        int count = 0;
        for (int length = 1; length <= 16; ++length)
            count += table.bits[length];
        if (count > 256)
            return false;
        std::copy_n(table.huffval, count, values.begin());
        int code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            const int n = table.bits[length];
            // Codes of one length must leave room for the longer ones.
            if (code + n > (1 << length))
                return false;
            valueOffset[length] = index - code;
            for (int i = 0; i < n; ++i, ++index, ++code) {
                if (length > kLookahead)
                    continue;
                const int value = values[size_t(index)];
                const int shift = kLookahead - length;
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    const int slot = (code << shift) | fill;
                    fast[size_t(slot)] = uint16_t(length << 8 | value);
                    if (ac) {
                        const int run = value >> 4;
                        const int size = value & 15;
                        const int advance = size != 0 ? run + 1 : run == 15 ? 16 : 64;
                        skip[size_t(slot)] = uint16_t((length + size) << 8 | advance);
                    }
                }
            }
            maxCode[size_t(length)] = n != 0 ? code - 1 : -1;
            code <<= 1;
        }
        maxCode[17] = INT32_MAX;
        return true;
    }
};

// What one position of an MCU reads: its component and tables, where its block lies.
struct McuSlot
{
    int component;
    int dx, dy; // the block within the component's part of the MCU
    const HuffTable* dc;
    const HuffTable* ac;
};

struct Layout
{
    int components = 0;
    int maxH = 1, maxV = 1;
    std::array<int, 3> h {}, v {}, quant {};
    int mcusPerRow = 0, mcuRows = 0;
    int blocksInMcu = 0;
    std::array<McuSlot, kMaxBlocksInMcu> slots {};
    std::array<HuffTable, 8> tables {}; // DC 0-3, AC 4-7
    size_t blocks() const { return size_t(mcusPerRow) * size_t(mcuRows) * size_t(blocksInMcu); }
    int planeWidth(int c) const { return mcusPerRow * h[size_t(c)]; }
    int planeHeight(int c) const { return mcuRows * v[size_t(c)]; }
};

// Reads the entropy-coded bits: stuffed zero bytes dropped, zero bits past a marker or the end.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size, size_t from)
        : m_data(data)
        , m_size(size)
        , m_pos(from)
    {
    }

    // Notes how many data bytes lie before the byte at offset once the reader gets there.
    void mark(size_t offset) { m_mark = offset; }
    // The bits read since the marked byte, once they are past it.
    bool pastMark(uint64_t& read) const
    {
        if (m_markLoaded == kNone || consumed() < m_markLoaded * 8)
            return false;
        read = consumed() - m_markLoaded * 8;
        return true;
    }

    // At least 57 bits ready.
    void refill()
    {
        if (m_bits > 56)
            return;
        if (!m_stopped && m_pos + 8 <= m_size) {
            uint64_t chunk;
            std::memcpy(&chunk, m_data + m_pos, 8);
            chunk = qFromBigEndian(chunk);
            // No 0xFF among the eight bytes: they are the data's bits as they stand.
            const uint64_t inverted = ~chunk;
            if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
                const int take = (64 - m_bits) / 8;
                if (m_mark >= m_pos && m_mark < m_pos + size_t(take))
                    m_markLoaded = m_loaded + (m_mark - m_pos);
                m_acc |= (chunk >> (64 - 8 * take)) << (64 - m_bits - 8 * take);
                m_pos += size_t(take);
                m_loaded += uint64_t(take);
                m_bits += 8 * take;
                return;
            }
        }
        while (m_bits <= 56) {
            m_acc |= uint64_t(nextByte()) << (56 - m_bits);
            m_bits += 8;
        }
    }
    int bits() const { return m_bits; }
    uint32_t peek(int n) const { return uint32_t(m_acc >> (64 - n)); }
    void drop(int n)
    {
        m_acc <<= n;
        m_bits -= n;
    }
    // The data bits read so far (stuffed bytes not counted). Two readers of the same data count
    // alike from any byte both have loaded.
    uint64_t consumed() const { return m_loaded * 8 - uint64_t(m_bits); }
    // Whether the bits read so far ran past a marker or the end of the data.
    bool overran() const { return m_stopped && consumed() > m_stopAt; }

    // Decodes one Huffman code; a code the table does not hold reads as 0 and marks the reader.
    int decode(const HuffTable& table)
    {
        const uint16_t entry = table.fast[peek(kLookahead)];
        if (entry != 0) {
            drop(entry >> 8);
            return entry & 0xFF;
        }
        for (int length = kLookahead + 1; length <= 16; ++length) {
            const int32_t code = int32_t(peek(length));
            if (code <= table.maxCode[size_t(length)]) {
                drop(length);
                return table.values[size_t(uint8_t(code + table.valueOffset[size_t(length)]))];
            }
        }
        drop(1);
        bad = true;
        return 0;
    }
    int receive(int size)
    {
        if (size == 0)
            return 0;
        const int value = int(peek(size));
        drop(size);
        return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
    }

    bool bad = false;

private:
    uint8_t nextByte()
    {
        if (m_pos == m_mark && !m_stopped)
            m_markLoaded = m_loaded;
        if (!m_stopped && m_pos < m_size) {
            const uint8_t byte = m_data[m_pos];
            if (byte != 0xFF) {
                ++m_pos;
                ++m_loaded;
                return byte;
            }
            if (m_pos + 1 < m_size && m_data[m_pos + 1] == 0) {
                m_pos += 2;
                ++m_loaded;
                return 0xFF;
            }
        }
        if (!m_stopped) {
            m_stopped = true;
            m_stopAt = m_loaded * 8;
        }
        ++m_loaded; // zero bits past the marker
        return 0;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
    uint64_t m_acc = 0;
    int m_bits = 0;
    uint64_t m_loaded = 0;
    bool m_stopped = false;
    uint64_t m_stopAt = 0;
    static constexpr uint64_t kNone = ~uint64_t(0);
    size_t m_mark = SIZE_MAX;
    uint64_t m_markLoaded = kNone;
};

// One block's DC difference; its AC coefficients are only passed over.
int readBlock(BitReader& bits, const McuSlot& slot)
{
    bits.refill();
    const int dc = bits.receive(std::min(bits.decode(*slot.dc), 16));
    const HuffTable& ac = *slot.ac;
    for (int k = 1; k < 64;) {
        if (bits.bits() < 32)
            bits.refill();
        const uint16_t entry = ac.skip[bits.peek(kLookahead)];
        if (entry != 0) {
            bits.drop(entry >> 8);
            k += entry & 0xFF;
            continue;
        }
        const int symbol = bits.decode(ac);
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size != 0) {
            bits.drop(size);
            k += run + 1;
        } else if (run == 15) {
            k += 16;
        } else {
            break;
        }
    }
    return dc;
}

struct MeetingPoint
{
    uint64_t key; // the bits the second reader had read before the block
    uint32_t block; // counted from the second reader's start
    int slot;
    std::array<uint32_t, 3> predictor; // DC sums wrap as the 16-bit coefficients do
};

// The DC values of every block, by component, as the picture lays them out.
using Planes = std::array<std::vector<int16_t>, 3>;

// Walks the blocks in the scan's order, with each one's place in its component's plane.
class BlockCursor
{
public:
    BlockCursor(const Layout& layout, size_t block)
        : m_layout(layout)
        , m_slot(int(block % size_t(layout.blocksInMcu)))
        , m_x(int(block / size_t(layout.blocksInMcu) % size_t(layout.mcusPerRow)))
        , m_y(int(block / size_t(layout.blocksInMcu) / size_t(layout.mcusPerRow)))
    {
    }
    int slot() const { return m_slot; }
    const McuSlot& place() const { return m_layout.slots[size_t(m_slot)]; }
    void store(Planes& planes, uint32_t value) const
    {
        const McuSlot& s = place();
        const size_t c = size_t(s.component);
        const size_t x = size_t(m_x) * size_t(m_layout.h[c]) + size_t(s.dx);
        const size_t y = size_t(m_y) * size_t(m_layout.v[c]) + size_t(s.dy);
        planes[c][y * size_t(m_layout.planeWidth(s.component)) + x] = int16_t(uint16_t(value));
    }
    void next()
    {
        if (++m_slot < m_layout.blocksInMcu)
            return;
        m_slot = 0;
        if (++m_x < m_layout.mcusPerRow)
            return;
        m_x = 0;
        ++m_y;
    }

private:
    const Layout& m_layout;
    int m_slot;
    int m_x;
    int m_y;
};

bool makeLayout(const jpeg_decompress_struct& cinfo, Layout& layout)
{
    layout.components = cinfo.num_components;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info& comp = *cinfo.cur_comp_info[i];
        if (comp.component_index != i)
            return false;
        layout.h[size_t(i)] = layout.components == 1 ? 1 : comp.h_samp_factor;
        layout.v[size_t(i)] = layout.components == 1 ? 1 : comp.v_samp_factor;
        layout.maxH = std::max(layout.maxH, layout.h[size_t(i)]);
        layout.maxV = std::max(layout.maxV, layout.v[size_t(i)]);
        const JQUANT_TBL* quant = comp.quant_tbl_no >= 0 && comp.quant_tbl_no < NUM_QUANT_TBLS
            ? cinfo.quant_tbl_ptrs[comp.quant_tbl_no]
            : nullptr;
        const JHUFF_TBL* dc
            = comp.dc_tbl_no >= 0 && comp.dc_tbl_no < 4 ? cinfo.dc_huff_tbl_ptrs[comp.dc_tbl_no] : nullptr;
        const JHUFF_TBL* ac
            = comp.ac_tbl_no >= 0 && comp.ac_tbl_no < 4 ? cinfo.ac_huff_tbl_ptrs[comp.ac_tbl_no] : nullptr;
        if (!quant || !dc || !ac)
            return false;
        layout.quant[size_t(i)] = quant->quantval[0];
        if (!layout.tables[size_t(comp.dc_tbl_no)].build(*dc, false)
            || !layout.tables[size_t(4 + comp.ac_tbl_no)].build(*ac, true))
            return false;
    }
    const int width = int(cinfo.image_width);
    const int height = int(cinfo.image_height);
    layout.mcusPerRow = (width + 8 * layout.maxH - 1) / (8 * layout.maxH);
    layout.mcuRows = (height + 8 * layout.maxV - 1) / (8 * layout.maxV);
    int slot = 0;
    for (int c = 0; c < layout.components; ++c) {
        const jpeg_component_info& comp = *cinfo.cur_comp_info[c];
        for (int dy = 0; dy < layout.v[size_t(c)]; ++dy)
            for (int dx = 0; dx < layout.h[size_t(c)]; ++dx) {
                if (slot == kMaxBlocksInMcu)
                    return false;
                layout.slots[size_t(slot++)] = { c, dx, dy, &layout.tables[size_t(comp.dc_tbl_no)],
                    &layout.tables[size_t(4 + comp.ac_tbl_no)] };
            }
    }
    layout.blocksInMcu = slot;
    return true;
}

// libjpeg's conversion of YCbCr to RGB (jdcolor.c), on 8-bit samples.
struct ColourTables
{
    std::array<int, 256> crR {}, cbB {}, crG {}, cbG {};
    ColourTables()
    {
        constexpr int half = 1 << 15;
        const auto fix = [](double x) { return int(x * 65536 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            crR[size_t(i)] = (fix(1.40200) * x + half) >> 16;
            cbB[size_t(i)] = (fix(1.77200) * x + half) >> 16;
            crG[size_t(i)] = -fix(0.71414) * x;
            cbG[size_t(i)] = -fix(0.34414) * x + half;
        }
    }
};

uint8_t clampSample(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

QImage toPicture(const jpeg_decompress_struct& cinfo, const Layout& layout, const Planes& planes)
{
    const int width = int((cinfo.image_width + 7) / 8);
    const int height = int((cinfo.image_height + 7) / 8);
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    static const ColourTables colour;
    // Each component's sample under every column, and each row's, as indexes into its plane.
    std::array<std::vector<int>, 3> columns;
    for (int c = 0; c < layout.components; ++c) {
        columns[size_t(c)].resize(size_t(width));
        for (int x = 0; x < width; ++x)
            columns[size_t(c)][size_t(x)] = x * layout.h[size_t(c)] / layout.maxH;
    }
    // The 1 x 1 inverse DCT: the DC value dequantized and descaled.
    const auto level = [&](int c, const int16_t* row, int x) {
        return clampSample(((row[columns[size_t(c)][size_t(x)]] * layout.quant[size_t(c)] + 4) >> 3) + 128);
    };
    uint8_t* bits = image.bits();
    const size_t stride = size_t(image.bytesPerLine());
    RunInParallel(height, 0, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::array<const int16_t*, 3> rows {};
            for (int c = 0; c < layout.components; ++c)
                rows[size_t(c)] = planes[size_t(c)].data()
                    + size_t(y * layout.v[size_t(c)] / layout.maxV) * size_t(layout.planeWidth(c));
            uint8_t* out = bits + size_t(y) * stride;
            if (layout.components == 1) {
                for (int x = 0; x < width; ++x, out += 3)
                    out[0] = out[1] = out[2] = level(0, rows[0], x);
                continue;
            }
            for (int x = 0; x < width; ++x, out += 3) {
                const int luma = level(0, rows[0], x);
                const int cb = level(1, rows[1], x);
                const int cr = level(2, rows[2], x);
                out[0] = clampSample(luma + colour.crR[size_t(cr)]);
                out[1] = clampSample(luma + ((colour.cbG[size_t(cb)] + colour.crG[size_t(cr)]) >> 16));
                out[2] = clampSample(luma + colour.cbB[size_t(cb)]);
            }
        }
    });
    return image;
}

} // namespace

bool DcPreviewFits(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.progressive_mode || cinfo.arith_code || cinfo.data_precision != 8 || cinfo.restart_interval != 0
        || cinfo.comps_in_scan != cinfo.num_components)
        return false;
    if (cinfo.num_components == 1)
        return cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr)
        return false;
    for (int i = 0; i < 3; ++i) {
        const jpeg_component_info& comp = cinfo.comp_info[i];
        if (comp.h_samp_factor < 1 || comp.h_samp_factor > 2 || comp.v_samp_factor < 1
            || comp.v_samp_factor > 2)
            return false;
    }
    return true;
}

QImage DecodeDcPreview(const jpeg_decompress_struct& cinfo, const unsigned char* data, size_t size)
{
    Layout layout;
    if (!DcPreviewFits(cinfo) || !makeLayout(cinfo, layout))
        return {};
    const size_t total = layout.blocks();
    Planes planes;
    for (int c = 0; c < layout.components; ++c)
        planes[size_t(c)].assign(size_t(layout.planeWidth(c)) * size_t(layout.planeHeight(c)), 0);

    // The second half is read from a byte that is not the second of a stuffed pair.
    const bool split = size >= kSplitFrom && EffectiveThreads(0) > 1;
    size_t middle = size / 2;
    while (middle < size && data[middle - 1] == 0xFF)
        ++middle;
    std::vector<MeetingPoint> points;
    points.reserve(kMeetingPoints);
    std::vector<uint32_t> second; // the second reader's DC values, by block from its start
    std::atomic<bool> pointsReady { false };
    std::atomic<bool> secondLetGo { false };
    size_t secondBlocks = 0;
    size_t secondLastBad = 0;
    bool secondWasBad = false;

    bool damaged = false;
    size_t metAt = total; // the first block the second reader's values are taken from
    size_t metPoint = 0;
    std::array<uint32_t, 3> firstPredictor {};

    const auto readFirst = [&] {
        BitReader bits(data, size, 0);
        if (split)
            bits.mark(middle);
        std::array<uint32_t, 3> predictor {};
        bool meeting = split;
        size_t next = 0;
        BlockCursor cursor(layout, 0);
        for (size_t block = 0; block < total; ++block, cursor.next()) {
            uint64_t read = 0;
            if (meeting && bits.pastMark(read)) {
                if (!pointsReady.load(std::memory_order_acquire)) {
                    // The second reader has not got far enough (or not started): read on alone.
                    secondLetGo.store(true, std::memory_order_relaxed);
                    meeting = false;
                } else {
                    while (next < points.size() && points[next].key < read)
                        ++next;
                    if (next == points.size()) {
                        meeting = false;
                        secondLetGo.store(true, std::memory_order_relaxed);
                    } else if (points[next].key == read && points[next].slot == cursor.slot()) {
                        metAt = block;
                        metPoint = next;
                        firstPredictor = predictor;
                        return;
                    }
                }
            }
            const McuSlot& s = cursor.place();
            predictor[size_t(s.component)] += uint32_t(readBlock(bits, s));
            if (bits.bad || bits.overran()) {
                damaged = true;
                secondLetGo.store(true, std::memory_order_relaxed);
                return;
            }
            cursor.store(planes, predictor[size_t(s.component)]);
        }
    };
    const auto readSecond = [&] {
        BitReader bits(data, size, middle);
        std::array<uint32_t, 3> predictor {};
        second.reserve(total / 2 + total / 8);
        int slot = 0;
        for (size_t block = 0; block < total; ++block) {
            if ((block & 1023) == 0 && secondLetGo.load(std::memory_order_relaxed))
                break;
            bits.refill();
            if (points.size() < kMeetingPoints) {
                points.push_back({ bits.consumed(), uint32_t(block), slot, predictor });
                if (points.size() == kMeetingPoints)
                    pointsReady.store(true, std::memory_order_release);
            }
            const McuSlot& s = layout.slots[size_t(slot)];
            predictor[size_t(s.component)] += uint32_t(readBlock(bits, s));
            if (bits.overran())
                break;
            if (bits.bad) {
                secondWasBad = true;
                secondLastBad = block;
                bits.bad = false;
            }
            second.push_back(predictor[size_t(s.component)]);
            secondBlocks = block + 1;
            slot = slot + 1 == layout.blocksInMcu ? 0 : slot + 1;
        }
        pointsReady.store(true, std::memory_order_release);
    };
    if (split) {
        RunInParallel(2, 2, 1, [&](int begin, int end) {
            for (int part = begin; part < end; ++part)
                part == 0 ? readFirst() : readSecond();
        });
    } else {
        readFirst();
    }
    if (damaged)
        return {};
    if (metAt < total) {
        const MeetingPoint& point = points[metPoint];
        if (secondWasBad && secondLastBad >= point.block)
            return {};
        if (secondBlocks - point.block < total - metAt)
            return {};
        std::array<uint32_t, 3> offset {};
        for (int c = 0; c < 3; ++c)
            offset[size_t(c)] = firstPredictor[size_t(c)] - point.predictor[size_t(c)];
        BlockCursor cursor(layout, metAt);
        for (size_t block = metAt; block < total; ++block, cursor.next()) {
            const uint32_t value = second[point.block + (block - metAt)];
            cursor.store(planes, value + offset[size_t(cursor.place().component)]);
        }
    }
    return toPicture(cinfo, layout, planes);
}

} // namespace Platform
