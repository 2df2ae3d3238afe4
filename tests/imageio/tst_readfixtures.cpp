// SPDX-License-Identifier: MIT
// Pictures made by other programs that used to come out wrong or not at all: every file in
// tests/data/decode is read through the program's reader and compared sample by sample with
// the PNG beside it, at the PNG's depth. A name ending in "-within1" allows one level (floats
// and colour-space conversions); all others must match exactly. make-fixtures.py there wrote
// both files of each pair, and the refused files of its "unsupported" folder.
#include "CodecFormats.h"
#include "PictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace PictureFiles;

namespace {

QString fixtureDir()
{
    return qEnvironmentVariable("QUORREL_TEST_DATA") + QStringLiteral("/decode");
}

bool sixteenBit(const QImage& image)
{
    return image.depth() == 64 || image.format() == QImage::Format_Grayscale16;
}

// The largest difference of any sample, compared at 16 bits when the expected picture has
// 16 bits, else at 8; pictures of different sizes differ by more than any sample can.
int largestDifference(const QImage& decoded, const QImage& expected, QString& where)
{
    if (decoded.size() != expected.size()) {
        where = QStringLiteral("size %1x%2").arg(decoded.width()).arg(decoded.height());
        return 65536;
    }
    const bool deep = sixteenBit(expected);
    const QImage::Format format = deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
    const QImage a = decoded.convertToFormat(format);
    const QImage b = expected.convertToFormat(format);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 4; ++i) {
            const int va = deep ? reinterpret_cast<const uint16_t*>(a.constScanLine(y))[i] : a.constScanLine(y)[i];
            const int vb = deep ? reinterpret_cast<const uint16_t*>(b.constScanLine(y))[i] : b.constScanLine(y)[i];
            if (std::abs(va - vb) > largest) {
                largest = std::abs(va - vb);
                where = QStringLiteral("pixel %1,%2 sample %3: %4, expected %5").arg(i / 4).arg(y).arg(i % 4).arg(va).arg(vb);
            }
        }
    return largest;
}

QByteArray le32(uint32_t v)
{
    QByteArray out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

// A 4 x 4 DDS of one block under the older header with this four-character code, followed
// (for "DX10") by the DX10 header naming the DXGI format.
QByteArray ddsFile(const char* fourCc, uint32_t dxgi = 0)
{
    QByteArray out("DDS ");
    for (const uint32_t v : { 124u, 0x1007u | 0x80000u, 4u, 4u, 16u, 1u, 1u })
        out += le32(v);
    out += QByteArray(44, '\0');
    out += le32(32) + le32(4) + QByteArray(fourCc, 4) + QByteArray(20, '\0');
    out += le32(0x1000) + QByteArray(16, '\0');
    if (QByteArray(fourCc) == "DX10")
        out += le32(dxgi) + le32(3) + le32(0) + le32(1) + le32(0);
    return out + QByteArray(16, '\x55');
}

} // namespace

class TestReadFixtures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsExpected_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        const QDir dir(fixtureDir());
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        int rows = 0;
        for (const QFileInfo& file : files) {
            if (file.suffix() == QLatin1String("png") || file.suffix() == QLatin1String("py"))
                continue;
            const QString expected = dir.filePath(file.completeBaseName() + QStringLiteral(".png"));
            QTest::newRow(qPrintable(file.fileName())) << file.filePath() << expected;
            ++rows;
        }
        QVERIFY2(rows > 0, qPrintable(QStringLiteral("no fixtures in %1").arg(fixtureDir())));
    }

    void readsAsExpected()
    {
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        const QImage wanted(expected);
        QVERIFY2(!wanted.isNull(), qPrintable(QStringLiteral("no expected picture %1").arg(expected)));
        const Platform::TCodecFormat* format = Platform::CodecOfExtension(QFileInfo(picture).suffix());
        QVERIFY(format);
        const Platform::TDecoded decoded = decodeFile(picture, format->fileType);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.fileType, format->fileType);
        QCOMPARE(decoded.image.hasAlphaChannel(), wanted.hasAlphaChannel());
        QVERIFY2(sixteenBit(decoded.image) || !sixteenBit(wanted), "16-bit samples came out with 8 bits");
        QString where;
        const int tolerance = QFileInfo(picture).completeBaseName().endsWith(QLatin1String("-within1")) ? 1 : 0;
        const int largest = largestDifference(decoded.image, wanted, where);
        QVERIFY2(largest <= tolerance, qPrintable(QStringLiteral("off by %1 at %2").arg(largest).arg(where)));
    }

    // Variants no reader here takes are refused with the format and what of it is missing.
    void unsupportedVariantsSaySo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        QTest::newRow("dds-bc4-signed") << ddsFile("BC4S") << "dds" << "DDS with signed BC4 compression is not supported";
        QTest::newRow("dds-bc5-signed-dx10") << ddsFile("DX10", 84) << "dds" << "DDS with signed BC5 compression is not supported";
        QTest::newRow("dds-dxgi-unknown") << ddsFile("DX10", 2) << "dds" << "DDS with DXGI format 2 is not supported";
        QTest::newRow("tiff-cmyk-16bit-jpeg") << readBytes(fixtureDir() + QStringLiteral("/unsupported/tiff-cmyk-16bit-jpeg.tif"))
                                              << "tif" << "TIFF with JPEG compression at 16 bits a sample is not supported";
    }

    void unsupportedVariantsSaySo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("variant.") + extension);
        QVERIFY(writeBytes(file, bytes));
        const Platform::TDecoded decoded = decodeFile(file, Platform::CodecOfExtension(extension)->fileType);
        QVERIFY(decoded.image.isNull());
        QCOMPARE(decoded.error, message);
    }

    // Each reader hands over the picture's own layout: its depth, grey and alpha, in the QImage
    // format that holds them, with the samples of pixel (1, 0) (as 16-bit values, an 8-bit v
    // as v * 257) within the tolerance the file's encoding allows.
    void keepsOwnLayout_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QList<int>>("rgba");
        QTest::addColumn<int>("tolerance");
        using F = QImage::Format;
        const auto row = [](const char* file, F format, QList<int> rgba, int tolerance = 0) {
            QTest::newRow(file) << QString::fromLatin1(file) << format << rgba << tolerance;
        };
        const auto b = [](int v) { return v * 257; };
        row("png-rgb16.png", F::Format_RGBX64, { 0x1234, 0xabcd, 0x0f01, 0xffff });
        row("png-rgba16.png", F::Format_RGBA64, { 0x1234, 0xabcd, 0x0f01, 0x8001 });
        row("png-grey8.png", F::Format_Grayscale8, { b(0x5a), b(0x5a), b(0x5a), 0xffff });
        row("png-grey2.png", F::Format_Grayscale8, { b(170), b(170), b(170), 0xffff });
        row("png-grey16.png", F::Format_Grayscale16, { 0x1234, 0x1234, 0x1234, 0xffff });
        row("png-grey-alpha8.png", F::Format_RGBA8888, { b(0x5a), b(0x5a), b(0x5a), b(0x80) });
        row("png-grey-alpha16.png", F::Format_RGBA64, { 0x1234, 0x1234, 0x1234, 0x8001 });
        row("png-grey16-trns.png", F::Format_RGBA64, { 0x1234, 0x1234, 0x1234, 0 });
        row("png-palette.png", F::Format_RGB888, { b(200), b(100), b(50), 0xffff });
        row("png-palette-trns.png", F::Format_ARGB32, { b(200), b(100), b(50), b(0x40) });
        row("png-rgb8.png", F::Format_RGB888, { b(0x12), b(0xab), b(0x0f), 0xffff });
        row("png-rgba8.png", F::Format_ARGB32, { b(0x12), b(0xab), b(0x0f), b(0x80) });
        row("jpeg-grey.jpg", F::Format_Grayscale8, { b(100), b(100), b(100), 0xffff });
        row("pgm-16bit.pgm", F::Format_Grayscale16, { 0x1234, 0x1234, 0x1234, 0xffff });
        row("ppm-16bit-max1000.ppm", F::Format_RGBX64, { 32768, 65535, 66, 0xffff });
        row("pgm-plain-16bit.pgm", F::Format_Grayscale16, { 0x1234, 0x1234, 0x1234, 0xffff });
        row("ppm-plain-16bit.ppm", F::Format_RGBX64, { 0x1234, 0xabcd, 0x0f01, 0xffff });
        row("pgm-plain-max1023.pgm", F::Format_Grayscale16, { 18642, 18642, 18642, 0xffff });
        row("tiff-grey8.tif", F::Format_Grayscale8, { b(0x5a), b(0x5a), b(0x5a), 0xffff });
        row("tiff-grey16.tif", F::Format_Grayscale16, { 0x1234, 0x1234, 0x1234, 0xffff });
        row("tiff-rgb16.tif", F::Format_RGBX64, { 0x1234, 0xabcd, 0x0f01, 0xffff });
        row("tiff-cielab-16bit.tif", F::Format_RGBX64, { 0xffff, 0xffff, 0xffff, 0xffff }, 1);
        row("tiff-float64-rgb.tif", F::Format_RGBX64, { 16384, 32768, 0xffff, 0xffff }, 1);
        row("psd-rgb16.psd", F::Format_RGBX64, { 0x1234, 0xabcd, 0x0f01, 0xffff });
        // 10 bits a sample: AVIF within a 10-bit level of the source, HEIF (x265's colour
        // conversion) within two; an 8-bit reader misses the red by 128.
        row("avif-rgb10.avif", F::Format_RGBX64, { 4754, 0xabcd, 0x0f01, 0xffff }, 64);
        row("heif-rgb10.heic", F::Format_RGBX64, { 4754, 0xabcd, 0x0f01, 0xffff }, 100);
        // Monochrome AVIF: grey alone in one channel, with alpha as RGBA of equal channels;
        // the same files named HEIF through libheif.
        row("avif-grey8.avif", F::Format_Grayscale8, { b(0x5a), b(0x5a), b(0x5a), 0xffff });
        row("avif-grey10.avif", F::Format_Grayscale16, { 4754, 4754, 4754, 0xffff }, 64);
        row("avif-grey-alpha8.avif", F::Format_RGBA8888, { b(0x5a), b(0x5a), b(0x5a), b(0x80) });
        row("avif-grey-alpha10.avif", F::Format_RGBA64, { 4754, 4754, 4754, 0x8001 }, 64);
        row("heif-grey8.heif", F::Format_Grayscale8, { b(0x5a), b(0x5a), b(0x5a), 0xffff });
        row("heif-grey10.heif", F::Format_Grayscale16, { 4754, 4754, 4754, 0xffff }, 64);
        row("heif-grey-alpha10.heif", F::Format_RGBA64, { 4754, 4754, 4754, 0x8001 }, 64);
        row("jxl-rgb16.jxl", F::Format_RGBX64, { 4754, 0xabcd, 0x0f01, 0xffff });
        row("jxl-grey16.jxl", F::Format_Grayscale16, { 0x1234, 0x1234, 0x1234, 0xffff });
    }

    void keepsOwnLayout()
    {
        QFETCH(QString, file);
        QFETCH(QImage::Format, format);
        QFETCH(QList<int>, rgba);
        QFETCH(int, tolerance);
        const QString path = fixtureDir() + QStringLiteral("/layout/") + file;
        const Platform::TCodecFormat* codec = Platform::CodecOfExtension(QFileInfo(path).suffix());
        QVERIFY(codec);
        const Platform::TDecoded decoded = decodeFile(path, codec->fileType);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.format(), format);
        const QRgba64 pixel = decoded.image.pixelColor(1, 0).rgba64();
        const QList<int> got { pixel.red(), pixel.green(), pixel.blue(), pixel.alpha() };
        for (int c = 0; c < 4; ++c)
            QVERIFY2(std::abs(got[c] - rgba[c]) <= tolerance,
                qPrintable(QStringLiteral("sample %1 is %2, expected %3").arg(c).arg(got[c]).arg(rgba[c])));
    }
};

QTEST_GUILESS_MAIN(TestReadFixtures)
#include "tst_readfixtures.moc"
