// SPDX-License-Identifier: MIT
// The PNG writer: every kind of picture and pixel layout read back exactly by our reader, by
// Qt's and by ImageMagick's, whichever way each block of rows was compressed; and the
// Huffman-only deflate it uses for photographs, inflated by zlib.
#include "CodecFormats.h"
#include "CodecPngWrite.h"
#include "CodecWrite.h"
#include "CodecRead.h"
#include "HuffmanDeflate.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <vector>

using TestPictures::largestChannelDifference;

namespace {

quint32 step(quint32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Gradients with noise in every sample (`noise` levels): 16 makes a photograph whose bytes
// hardly ever repeat, 2 a smooth one with some repeats.
QImage photograph(int width, int height, int noise, QImage::Format format = QImage::Format_RGB888)
{
    QImage image(width, height, QImage::Format_ARGB32);
    quint32 state = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto n = [&] { return int(step(state) % quint32(noise)); };
            image.setPixel(x, y,
                qRgba((x * 200 / width + n()) & 255, (y * 200 / height + n()) & 255, ((x + y) / 3 + n()) & 255,
                    (200 + n()) & 255));
        }
    return image.convertToFormat(format);
}

// Flat panels with text-like strokes: most pixels repeat their left neighbour.
QImage screenshot(int width, int height, QImage::Format format = QImage::Format_RGB888)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(236, 236, 236, 255));
    QPainter painter(&image);
    painter.fillRect(QRect(width / 8, height / 8, width / 2, height / 3), QColor(250, 250, 250, 200));
    painter.fillRect(QRect(0, 0, width, std::min(height, 20)), QColor(60, 90, 150));
    painter.setPen(QColor(30, 30, 30));
    quint32 state = 3;
    for (int y = 24; y + 10 < height; y += 16)
        for (int x = 4; x + 8 < width; x += 9)
            if (step(state) % 5 != 0)
                painter.drawLine(x, y, x + int(step(state) % 7), y + 8);
    painter.end();
    return image.convertToFormat(format);
}

// One above the other, so that blocks of both kinds follow each other in one stream.
QImage stacked(const QImage& top, const QImage& bottom)
{
    QImage image(top.width(), top.height() + bottom.height(), top.format());
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, top);
    painter.drawImage(0, top.height(), bottom);
    painter.end();
    return image;
}

QImage withPalette(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage decodeOurs(const QByteArray& bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return Platform::DecodePicture(&device, Platform::ioUnknown).image;
}

// 16-bit samples whose low bytes all differ from their high ones, with alpha from opaque to
// clear; a grey one as RGBA of equal colour channels or as Grayscale16.
QImage deepGradient(int width, int height, QImage::Format format, bool grey = false)
{
    QImage image(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto level = [&](int k) { return quint16((x * 977 + y * 131 + k * 7919) % 65536); };
            const quint16 red = level(0);
            image.setPixelColor(x, y,
                QColor::fromRgba64(red, grey ? red : level(1), grey ? red : level(2), quint16(65535 - x * 65535 / width)));
        }
    return image.convertToFormat(format);
}

QImage decodeQt(const QByteArray& bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return QImageReader(&device, "png").read();
}

// ImageMagick's reading of the file, as RGBA samples of 8 bits or, deep, of 16.
QImage decodeMagick(const QString& file, QSize size, QString& error, bool deep = false)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"), { QStringLiteral("png:") + file, QStringLiteral("-depth"),
                                                 deep ? QStringLiteral("16") : QStringLiteral("8"), QStringLiteral("-endian"),
                                                 QStringLiteral("LSB"), QStringLiteral("rgba:-") });
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) {
        error = QString::fromLocal8Bit(convert.readAllStandardError());
        return {};
    }
    const QByteArray raw = convert.readAllStandardOutput();
    const qsizetype pixelBytes = deep ? 8 : 4;
    if (raw.size() != qsizetype(size.width()) * size.height() * pixelBytes) {
        error = QStringLiteral("ImageMagick gave %1 bytes").arg(raw.size());
        return {};
    }
    QImage image(size, deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    const qsizetype rowBytes = size.width() * pixelBytes;
    for (int y = 0; y < size.height(); ++y)
        memcpy(image.scanLine(y), raw.constData() + qsizetype(y) * rowBytes, size_t(rowBytes));
    return image;
}

QByteArray inflateRaw(const QByteArray& stream, bool& complete)
{
    z_stream z {};
    inflateInit2(&z, -15);
    QByteArray out;
    std::vector<char> buffer(1 << 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.data(), qsizetype(buffer.size() - z.avail_out));
    }
    complete = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

// Sums of two samples of `levels` values (narrow levels: few distinct bytes), or with 0
// bytes of every value alike, which no code shortens.
QByteArray noiseBytes(int size, int levels)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 11;
    for (char& b : bytes)
        b = levels == 0 ? char(step(state)) : char(step(state) % quint32(levels) + step(state) % quint32(levels));
    return bytes;
}

} // namespace

class TestPngWrite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readBackByEveryReader_data()
    {
        QTest::addColumn<QImage>("picture");
        // Debian's ImageMagick policy refuses pictures wider than 16000 pixels.
        QTest::addColumn<bool>("magickReads");
        QTest::newRow("photograph") << photograph(700, 1300, 16) << true;
        QTest::newRow("smooth photograph") << photograph(700, 1300, 2) << true;
        QTest::newRow("screenshot") << screenshot(900, 1200) << true;
        QTest::newRow("screenshot above a photograph") << stacked(screenshot(800, 900), photograph(800, 900, 16)) << true;
        QTest::newRow("photograph above a screenshot") << stacked(photograph(800, 900, 16), screenshot(800, 900)) << true;
        QTest::newRow("RGBA photograph") << photograph(600, 1100, 16, QImage::Format_ARGB32) << true;
        QTest::newRow("RGBA screenshot") << screenshot(600, 1100, QImage::Format_ARGB32) << true;
        QTest::newRow("premultiplied alpha") << photograph(300, 200, 16, QImage::Format_ARGB32_Premultiplied) << true;
        QTest::newRow("grey photograph") << photograph(500, 900, 16, QImage::Format_Grayscale8) << true;
        QTest::newRow("grey screenshot") << screenshot(500, 900, QImage::Format_Grayscale8) << true;
        QTest::newRow("16-bit RGBA") << photograph(400, 700, 16, QImage::Format_RGBA64) << true;
        QTest::newRow("16-bit grey") << photograph(400, 700, 16, QImage::Format_Grayscale16) << true;
        QTest::newRow("16-bit RGBA, every low byte") << deepGradient(300, 500, QImage::Format_RGBA64) << true;
        QTest::newRow("16-bit RGB, every low byte") << deepGradient(300, 500, QImage::Format_RGBX64) << true;
        QTest::newRow("16-bit grey, every low byte") << deepGradient(300, 500, QImage::Format_Grayscale16, true) << true;
        QTest::newRow("16-bit grey with alpha") << deepGradient(300, 500, QImage::Format_RGBA64, true) << true;
        QTest::newRow("grey with alpha") << deepGradient(300, 500, QImage::Format_RGBA8888, true) << true;
        QTest::newRow("palette") << withPalette(screenshot(400, 300)) << true;
        QTest::newRow("1 x 1") << photograph(1, 1, 16) << true;
        QTest::newRow("1 x 1 RGBA") << photograph(1, 1, 16, QImage::Format_ARGB32) << true;
        QTest::newRow("1 x 1 flat") << screenshot(1, 1) << true;
        QTest::newRow("odd width, rows not filling the last block") << stacked(screenshot(997, 700), photograph(997, 611, 16)) << true;
        QTest::newRow("rows longer than a block, noisy") << photograph(350001, 3, 16) << false;
        QTest::newRow("rows longer than a block, flat") << screenshot(350001, 3) << false;
    }
    void readBackByEveryReader()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, magickReads);
        QVERIFY(!picture.isNull());
        // 16-bit pictures are compared at 16 bits by the readers that read them so.
        const bool deep = picture.depth() == 64 || picture.format() == QImage::Format_Grayscale16;
        const QImage expected
            = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        QString error;
        const QByteArray bytes = Platform::PngEncode(picture, error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));

        const QImage ours = decodeOurs(bytes);
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.hasAlphaChannel(), picture.hasAlphaChannel());
        QCOMPARE(largestChannelDifference(ours, expected), 0);

        const QImage qt = decodeQt(bytes);
        QVERIFY(!qt.isNull());
        QCOMPARE(largestChannelDifference(qt, expected), 0);
        if (deep)
            QCOMPARE(qt.convertToFormat(QImage::Format_RGBA64), picture.convertToFormat(QImage::Format_RGBA64));

        if (!magickReads)
            return;
        const QString file = m_dir.filePath(QStringLiteral("written.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
        out.close();
        const QImage magick = decodeMagick(file, picture.size(), error, deep);
        QVERIFY2(!magick.isNull(), qPrintable(error));
        if (deep)
            QCOMPARE(magick, picture.convertToFormat(QImage::Format_RGBA64));
        else
            QCOMPARE(largestChannelDifference(magick, expected.convertToFormat(QImage::Format_RGBA8888)), 0);
    }

    // What a paste into another program gets: the PNG keeps alpha, all 16 bits and grey.
    void clipboardPngKeepsDepthAlphaAndGrey_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("colourType"); // the IHDR's: 0 grey, 2 RGB, 4 grey + alpha, 6 RGBA
        QTest::addColumn<int>("bitDepth");
        QTest::newRow("16-bit RGBA") << deepGradient(64, 48, QImage::Format_RGBA64) << 6 << 16;
        QTest::newRow("16-bit grey") << deepGradient(64, 48, QImage::Format_Grayscale16, true) << 0 << 16;
        QTest::newRow("grey with alpha") << deepGradient(64, 48, QImage::Format_RGBA8888, true) << 4 << 8;
        QTest::newRow("RGBA") << deepGradient(64, 48, QImage::Format_ARGB32) << 6 << 8;
    }
    void clipboardPngKeepsDepthAlphaAndGrey()
    {
        QFETCH(QImage, picture);
        QFETCH(int, colourType);
        QFETCH(int, bitDepth);
        const QByteArray png = Platform::ClipboardPng(picture);
        QVERIFY(png.size() > 26);
        QCOMPARE(int(quint8(png[24])), bitDepth);
        QCOMPARE(int(quint8(png[25])), colourType);
        const QImage pasted = QImage::fromData(png, "PNG");
        QCOMPARE(pasted.convertToFormat(QImage::Format_RGBA64), picture.convertToFormat(QImage::Format_RGBA64));
    }

    // Rows handed over one by one reach the same blocks, written the same ways, as the whole
    // picture's rows: the file is the same byte for byte, also where a block's dictionary and
    // filter prior lie in rows an earlier run of blocks already wrote.
    void rowsGivenOneByOneMakeTheSameFile_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::newRow("one block") << photograph(301, 200, 16);
        QTest::newRow("screenshot over photograph, many runs of blocks")
            << stacked(screenshot(3001, 2400), photograph(3001, 2400, 16));
        QTest::newRow("RGBA") << photograph(999, 1500, 16, QImage::Format_RGBA8888);
        QTest::newRow("rows longer than a block") << photograph(350001, 3, 16);
    }
    void rowsGivenOneByOneMakeTheSameFile()
    {
        QFETCH(QImage, picture);
        const bool alpha = picture.hasAlphaChannel();
        QString error;
        const QByteArray whole = Platform::PngEncode(picture, error);
        QVERIFY2(!whole.isEmpty(), qPrintable(error));
        QByteArray streamed;
        QBuffer buffer(&streamed);
        buffer.open(QIODevice::WriteOnly);
        Platform::TPngRowWriter writer(
            &buffer, picture.size(), alpha, picture.dotsPerMeterX(), picture.dotsPerMeterY());
        for (int y = 0; y < picture.height(); ++y)
            QVERIFY2(writer.addRow(picture.constScanLine(y)), qPrintable(writer.error()));
        QVERIFY2(writer.finish(), qPrintable(writer.error()));
        QCOMPARE(streamed.size(), whole.size());
        QVERIFY(streamed == whole);
    }

    void rowsMissingAtTheEndAreAnError()
    {
        const QImage picture = photograph(500, 400, 16);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Platform::TPngRowWriter writer(&buffer, picture.size(), false, 0, 0);
        for (int y = 0; y + 1 < picture.height(); ++y)
            QVERIFY(writer.addRow(picture.constScanLine(y)));
        QVERIFY(!writer.finish());
        QVERIFY(!writer.error().isEmpty());
    }

    // Screenshots keep their repeats: unfiltered rows matched far back beat the filtered ones
    // that suit photographs.
    void screenshotsCompressWell()
    {
        const QImage picture = screenshot(1200, 900);
        QString error;
        const QByteArray bytes = Platform::PngEncode(picture, error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        QVERIFY2(bytes.size() < picture.sizeInBytes() / 20, qPrintable(QString::number(bytes.size())));
    }

    void huffmanDeflateInflates_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("one byte") << QByteArray(1, 'q');
        QTest::newRow("one value repeated") << QByteArray(70000, 'a');
        QTest::newRow("every value alike (stored)") << noiseBytes(300000, 0);
        QTest::newRow("narrow noise over several blocks") << noiseBytes(700001, 9);
        // Counts like Fibonacci numbers make an optimal code deeper than deflate's 15 bits.
        QByteArray skewed;
        for (int symbol = 0, a = 1, b = 1; symbol < 26; ++symbol, std::swap(a, b), b += a)
            skewed.append(a, char(symbol));
        QTest::newRow("skewed counts") << skewed;
    }
    void huffmanDeflateInflates()
    {
        QFETCH(QByteArray, data);
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
        QByteArray whole;
        Platform::HuffmanDeflate(bytes, size_t(data.size()), true, whole);
        bool complete = false;
        QCOMPARE(inflateRaw(whole, complete), data);
        QVERIFY(complete);

        // Two pieces, the first closed as by a sync flush, read as one stream.
        const qsizetype half = data.size() / 2;
        QByteArray joined;
        Platform::HuffmanDeflate(bytes, size_t(half), false, joined);
        QByteArray second;
        Platform::HuffmanDeflate(bytes + half, size_t(data.size() - half), true, second);
        joined += second;
        QCOMPARE(inflateRaw(joined, complete), data);
        QVERIFY(complete);
    }
};

QTEST_GUILESS_MAIN(TestPngWrite)
#include "tst_pngwrite.moc"
