// SPDX-License-Identifier: MIT
#include "CodecPngWrite.h"

#include "ParallelDeflate.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cstdlib>

#include <zlib.h>

namespace Platform {

namespace {

constexpr size_t kBlockBytes = size_t(1024) * 1024; // about a block of picture data per job
constexpr size_t kDictionary = size_t(32) * 1024;

void putU32(QByteArray& out, quint32 value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

QByteArray chunk(const char type[4], const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + 12);
    putU32(out, quint32(data.size()));
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size()));
    putU32(out, quint32(crc));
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

QByteArray header(const QImage& image, bool alpha)
{
    QByteArray ihdr;
    putU32(ihdr, quint32(image.width()));
    putU32(ihdr, quint32(image.height()));
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(alpha ? 6 : 2)); // RGBA or RGB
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

bool WritePng(const QImage& source, QIODevice* device, QString& error, int level)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const QImage image = source.format() == format ? source : source.convertToFormat(format);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory to write the picture");
        return false;
    }
    const int bpp = alpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width()) * size_t(bpp);
    const size_t lineBytes = rowBytes + 1;
    const int rowsPerBlock = int(std::max<size_t>(1, kBlockBytes / lineBytes));
    const int blocks = (image.height() + rowsPerBlock - 1) / rowsPerBlock;
    const int contextRows = int((kDictionary + lineBytes - 1) / lineBytes);
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const auto filterRows
        = [&](int first, int end, std::vector<uint8_t>& out, std::vector<uint8_t>& scratch) {
              const size_t at = out.size();
              out.resize(at + size_t(end - first) * lineBytes);
              for (int y = first; y < end; ++y) {
                  const uint8_t* prior = y > 0 ? image.constScanLine(y - 1) : zeros.data();
                  uint8_t* target = out.data() + at + size_t(y - first) * lineBytes;
                  if (alpha)
                      filterRow<4>(image.constScanLine(y), prior, rowBytes, target, scratch);
                  else
                      filterRow<3>(image.constScanLine(y), prior, rowBytes, target, scratch);
              }
          };
    const QList<QByteArray> pieces = DeflateInParallel(
        blocks, level, [&](int index, std::vector<uint8_t>& data, std::vector<uint8_t>& before) {
            std::vector<uint8_t> scratch;
            const int first = index * rowsPerBlock;
            // The rows just before the block, filtered again here, are its dictionary.
            filterRows(std::max(0, first - contextRows), first, before, scratch);
            filterRows(first, std::min(image.height(), first + rowsPerBlock), data, scratch);
        });
    if (pieces.isEmpty()) {
        error = QStringLiteral("Not enough memory to write the picture");
        return false;
    }
    const QByteArray head = header(image, alpha);
    bool written = device->write(head) == head.size();
    for (const QByteArray& piece : pieces) {
        const QByteArray idat = chunk("IDAT", piece);
        written = written && device->write(idat) == idat.size();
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
