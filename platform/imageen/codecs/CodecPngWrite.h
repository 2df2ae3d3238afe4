// Stands in for the image library's PNG writer.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

namespace Platform {

// Writes image as a PNG in its deepest form (PngWriteLayout: grey, grey with alpha, RGB or RGBA,
// 16 bits a sample where the picture has more than 8) with its resolution; the
// picture data is compressed on all worker threads (ParallelDeflate), in blocks of about a
// megabyte, each written the way that suits it (bench/README.md has the measurements): rows
// that mostly repeat their pixels (screenshots, drawings) unfiltered and deflated with a full
// search, other rows (photographs) with the filter heuristic and run-length deflate.
// Profiles and other metadata are the saver's metadata step. False with error set when
// writing or memory fails.
bool WritePng(const QImage& image, QIODevice* device, QString& error);
// The same into memory; empty with error set on failure.
QByteArray PngEncode(const QImage& image, QString& error);

// WritePng of a picture whose rows arrive one after the other: the header at once, then the
// picture data block by block as soon as a run of blocks has its rows, so that memory holds a
// few blocks of rows rather than the picture. The same rows give the same bytes as WritePng of
// the picture.
class TPngRowWriter
{
public:
    // Rows of 8-bit RGB (Format_RGB888) or, with alpha, RGBA (Format_RGBA8888).
    TPngRowWriter(QIODevice* device, QSize size, bool alpha, int dotsPerMeterX, int dotsPerMeterY);
    // Rows of `format`, one PngWriteLayout::formatHeldAsIs() takes; greyPixels tells whether
    // every pixel's colour channels are equal, which picks grey with alpha for an RGBA picture
    // as WritePng picks it.
    TPngRowWriter(QIODevice* device, QSize size, QImage::Format format, bool greyPixels, int dotsPerMeterX,
        int dotsPerMeterY);
    ~TPngRowWriter();
    TPngRowWriter(const TPngRowWriter&) = delete;
    TPngRowWriter& operator=(const TPngRowWriter&) = delete;

    // The next row, width pixels of the writer's format. False once writing failed.
    bool addRow(const uint8_t* row);
    // After the last row, the end of the file. False when writing failed or rows are missing.
    bool finish();
    // Why it failed; empty while it has not.
    const QString& error() const { return m_error; }

private:
    struct Blocks;
    bool compress(int through);

    QIODevice* m_device;
    std::unique_ptr<Blocks> m_blocks;
    QString m_error;
};

} // namespace Platform
