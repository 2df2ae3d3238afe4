// SPDX-License-Identifier: MIT
// The JPEG and PNG readers and the PNG and WebP writers of the codec layer through real
// files: pixels against Qt's own decoders, transparency of every PNG colour type, metadata,
// hostile scan counts, the DCT-scaled preview and the threaded PNG stream.
#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "Exceptions.h"
#include "ImageEnIO.h"
#include "PictureFixtures.h"
#include "TestFiles.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using TestFiles::readBytes;
using TestPictures::largestChannelDifference;

namespace {

// A PNG with declared colours, to be damaged.
Fixtures::PngRecipe damageRecipe()
{
    Fixtures::PngRecipe recipe;
    recipe.width = 64;
    recipe.height = 48;
    recipe.gamma = 1 / 2.2;
    recipe.chromaticities = true;
    recipe.sample = [](int x, int y, int c) { return uint16_t((x * 7 + y * 11 + c * 60) & 255); };
    return recipe;
}

Platform::TDecoded decode(const QByteArray& bytes, int hint = Platform::ioUnknown)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return Platform::DecodePicture(&device, hint);
}

QImage decodeWithQt(const QByteArray& bytes, const char* format)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    reader.setAutoTransform(true);
    return reader.read();
}

// Gradients with noise that differs from row to row, so that every filter and every block of
// the compressed stream carries different data.
QImage noisy(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    quint32 state = 99;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int(state >> 28);
            image.setPixel(x, y,
                qRgba((x + n) & 255, (y * 3 + n) & 255, (x ^ y) & 255, alpha ? (x * 7 + y) & 255 : 255));
        }
    return image;
}

} // namespace

class TestFastCodecs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Platform::RaiseDecoderAllocationLimit();
    }

    void pngRoundTrip_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::newRow("1 x 1") << noisy(1, 1, false);
        QTest::newRow("RGB over several blocks") << noisy(700, 1300, false);
        QTest::newRow("RGBA over several blocks") << noisy(600, 1100, true);
        QTest::newRow("rows longer than a block") << noisy(90000, 4, false);
        QTest::newRow("RGB large enough to be paged in ahead of its rows") << noisy(1600, 1000, false);
    }
    void pngRoundTrip()
    {
        QFETCH(QImage, picture);
        const QString file = m_dir.filePath(QStringLiteral("round.png"));
        Platform::EncodePicture(picture, file, Platform::ioPNG);
        const QByteArray bytes = readBytes(file);
        const Platform::TDecoded ours = decode(bytes);
        QVERIFY2(!ours.image.isNull(), qPrintable(ours.error));
        QCOMPARE(ours.fileType, int(Platform::ioPNG));
        QCOMPARE(ours.image.hasAlphaChannel(), picture.hasAlphaChannel());
        QCOMPARE(largestChannelDifference(ours.image, picture), 0);
        // Qt's reader inflates the joined stream on its own: the pieces must be one stream.
        const QImage qt = decodeWithQt(bytes, "png");
        QVERIFY(!qt.isNull());
        QCOMPARE(largestChannelDifference(qt, picture), 0);
    }

    // Transparency comes through in the picture's own layout: grey as RGBA of equal channels,
    // 16 bits as RGBA64 with every bit, palettes as 32-bit ARGB.
    void pngTransparency_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("expected");
        {
            Fixtures::PngRecipe recipe;
            recipe.width = 17; // not a whole byte of 1-bit pixels
            recipe.height = 3;
            recipe.depth = 1;
            recipe.colorType = 0;
            recipe.transparentColor = true;
            recipe.trnsGray = 1;
            recipe.sample = [](int x, int y, int) { return uint16_t((x + y) % 2); };
            QImage expected(17, 3, QImage::Format_RGBA8888);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 17; ++x)
                    expected.setPixel(x, y, (x + y) % 2 ? qRgba(255, 255, 255, 0) : qRgba(0, 0, 0, 255));
            QTest::newRow("1-bit grey with tRNS") << Fixtures::Png(recipe) << expected;
        }
        {
            // The transparent colour and one that differs from it in the low byte only.
            Fixtures::PngRecipe recipe;
            recipe.width = 6;
            recipe.height = 2;
            recipe.depth = 16;
            recipe.colorType = 2;
            recipe.transparentColor = true;
            recipe.trnsRed = 0x1234;
            recipe.trnsGreen = 0x5678;
            recipe.trnsBlue = 0x9abc;
            recipe.sample = [](int x, int, int c) {
                const uint16_t colour[3] = { 0x1234, 0x5678, 0x9abc };
                return uint16_t(colour[c] + (x % 2 && c == 2 ? 1 : 0));
            };
            QImage expected(6, 2, QImage::Format_RGBA64);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 6; ++x)
                    expected.setPixelColor(x, y,
                        x % 2 ? QColor(qRgba64(0x1234, 0x5678, 0x9abd, 0xffff))
                              : QColor(qRgba64(0x1234, 0x5678, 0x9abc, 0)));
            QTest::newRow("16-bit RGB with tRNS") << Fixtures::Png(recipe) << expected;
        }
        {
            Fixtures::PngRecipe recipe;
            recipe.width = 4;
            recipe.height = 1;
            recipe.depth = 2;
            recipe.colorType = 3;
            recipe.transparentColor = true;
            recipe.sample = [](int x, int, int) { return uint16_t(x); };
            QImage expected(4, 1, QImage::Format_ARGB32);
            expected.setPixel(0, 0, qRgba(0, 0, 0, 0));
            expected.setPixel(1, 0, qRgba(255, 0, 0, 128));
            expected.setPixel(2, 0, qRgba(0, 255, 0, 255));
            expected.setPixel(3, 0, qRgba(0, 0, 255, 255));
            QTest::newRow("2-bit palette with tRNS") << Fixtures::Png(recipe) << expected;
        }
        {
            Fixtures::PngRecipe recipe;
            recipe.width = 11;
            recipe.height = 9;
            recipe.colorType = 4;
            recipe.interlaced = true;
            recipe.sample = [](int x, int y, int c) { return uint16_t(c ? x * 20 : y * 25); };
            QImage expected(11, 9, QImage::Format_RGBA8888);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 11; ++x)
                    expected.setPixel(x, y, qRgba(y * 25, y * 25, y * 25, x * 20));
            QTest::newRow("interlaced grey with alpha") << Fixtures::Png(recipe) << expected;
        }
    }
    void pngTransparency()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, expected);
        const Platform::TDecoded decoded = decode(file, Platform::ioPNG);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.format(), expected.format());
        QCOMPARE(decoded.image.size(), expected.size());
        QCOMPARE(largestChannelDifference(decoded.image, expected), 0);
        if (expected.format() == QImage::Format_RGBA64)
            QCOMPARE(decoded.image, expected); // every one of the 16 bits
    }

    void pngDeclaredColoursAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("file");
        Fixtures::PngRecipe recipe;
        recipe.sample = [](int x, int y, int c) { return uint16_t((x * 30 + y * 20 + c * 50) & 255); };
        QTest::newRow("nothing declared") << Fixtures::Png(recipe);
        recipe.srgb = true;
        QTest::newRow("sRGB chunk") << Fixtures::Png(recipe);
        recipe.srgb = false;
        recipe.gamma = 1 / 1.8;
        QTest::newRow("gamma") << Fixtures::Png(recipe);
        recipe.chromaticities = true;
        QTest::newRow("gamma and primaries") << Fixtures::Png(recipe);
    }
    void pngDeclaredColoursAsQtReadsThem()
    {
        QFETCH(QByteArray, file);
        const Platform::TDecoded ours = decode(file, Platform::ioPNG);
        QVERIFY2(!ours.image.isNull(), qPrintable(ours.error));
        const QImage qt = decodeWithQt(file, "png");
        QCOMPARE(ours.image.colorSpace(), qt.colorSpace());
        QCOMPARE(largestChannelDifference(ours.image, qt), 0);
    }

    void jpegMatchesQtsDecoder_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The format it comes in: our reader's 24-bit RGB or grey, Qt's 32-bit RGB for CMYK.
        QTest::addColumn<QImage::Format>("format");
        Fixtures::JpegRecipe recipe;
        QTest::newRow("baseline") << Fixtures::Jpeg(recipe) << QImage::Format_RGB888;
        recipe.progressive = true;
        QTest::newRow("progressive") << Fixtures::Jpeg(recipe) << QImage::Format_RGB888;
        recipe.progressive = false;
        recipe.gray = true;
        QTest::newRow("grey") << Fixtures::Jpeg(recipe) << QImage::Format_Grayscale8;
        recipe.gray = false;
        recipe.cmyk = true;
        QTest::newRow("CMYK, left to Qt's reader") << Fixtures::Jpeg(recipe) << QImage::Format_RGB32;
        recipe.cmyk = false;
        recipe.exif = Fixtures::ExifWithOrientation(6);
        QTest::newRow("turned by EXIF") << Fixtures::Jpeg(recipe) << QImage::Format_RGB888;
    }
    void jpegMatchesQtsDecoder()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage::Format, format);
        const Platform::TDecoded decoded = decode(file, Platform::ioJPEG);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.fileType, int(Platform::ioJPEG));
        QCOMPARE(decoded.image.format(), format);
        const QImage qt = decodeWithQt(file, "jpeg");
        QCOMPARE(decoded.image.size(), qt.size());
        QCOMPARE(largestChannelDifference(decoded.image, qt), 0);
    }

    void jpegMetadataIsKept()
    {
        Fixtures::JpegRecipe recipe;
        recipe.exif = Fixtures::ExifWithOrientation(8);
        recipe.icc = QColorSpace(QColorSpace::SRgb).iccProfile();
        recipe.xmp = QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        const Platform::TDecoded decoded = decode(Fixtures::Jpeg(recipe), Platform::ioJPEG);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.info.exif, recipe.exif);
        QCOMPARE(decoded.info.icc, recipe.icc);
        QCOMPARE(decoded.info.xmp, recipe.xmp);
        QCOMPARE(decoded.image.size(), QSize(recipe.height, recipe.width));
        QVERIFY(decoded.image.colorSpace().isValid());
    }

    void truncatedJpegIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("decodes");
        Fixtures::JpegRecipe recipe;
        recipe.width = 256;
        recipe.height = 256;
        const QByteArray baseline = Fixtures::Jpeg(recipe);
        // Cut inside the entropy data: Qt's reader would show the rest grey.
        QTest::newRow("baseline, cut in its data") << baseline.left(baseline.size() * 3 / 4) << false;
        QTest::newRow("baseline, end marker missing") << baseline.chopped(2) << true;
    }
    void truncatedJpegIsRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, decodes);
        const Platform::TDecoded decoded = decode(file, Platform::ioJPEG);
        QCOMPARE(!decoded.image.isNull(), decodes);
        QCOMPARE(decoded.error.isEmpty(), decodes);
    }

    // A PNG is read by libpng alone: its damage is told once, and a file that ends right after
    // its last row (no IEND) still gives the whole picture with its profile.
    void damagedPngIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("decodes");
        const QByteArray png = Fixtures::Png(damageRecipe());
        QByteArray crc = png;
        const qsizetype idat = crc.indexOf("IDAT");
        crc[idat + 10] = char(crc[idat + 10] ^ 0x55);
        QTest::newRow("cut in its data") << png.left(idat + 20) << false;
        QTest::newRow("picture data damaged") << crc << false;
        QTest::newRow("end chunk missing") << png.chopped(12) << true;
    }
    void damagedPngIsRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, decodes);
        const Platform::TDecoded decoded = decode(file, Platform::ioPNG);
        QCOMPARE(!decoded.image.isNull(), decodes);
        if (decodes) {
            const Platform::TDecoded whole = decode(Fixtures::Png(damageRecipe()), Platform::ioPNG);
            QCOMPARE(decoded.image, whole.image);
            QCOMPARE(decoded.image.colorSpace(), whole.image.colorSpace());
        } else {
            QVERIFY2(decoded.error.contains(QLatin1String("cut short or damaged")), qPrintable(decoded.error));
        }
    }

    // On every reader of JPEG: CMYK pictures are read by Qt's.
    void scanCountIsLimited_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("cmyk");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("a few repeated scans") << 20 << false << true;
        QTest::newRow("thousands of scans") << 3000 << false << false;
        QTest::newRow("CMYK, a few repeated scans") << 20 << true << true;
        QTest::newRow("CMYK, thousands of scans") << 3000 << true << false;
    }
    void scanCountIsLimited()
    {
        QFETCH(int, copies);
        QFETCH(bool, cmyk);
        QFETCH(bool, decodes);
        const Platform::TDecoded decoded
            = decode(Fixtures::JpegWithRepeatedScans(copies, cmyk), Platform::ioJPEG);
        QCOMPARE(!decoded.image.isNull(), decodes);
        if (!decodes)
            QVERIFY2(decoded.error.contains(QLatin1String("scans")), qPrintable(decoded.error));
    }

    void previewIsScaledInTheDctDomain_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("atLeast");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QSize>("size");
        QTest::newRow("an eighth") << 1 << QSize(100, 75) << 8 << QSize(100, 75);
        QTest::newRow("a quarter: an eighth is a pixel short") << 1 << QSize(101, 75) << 4 << QSize(200, 150);
        QTest::newRow("a half") << 1 << QSize(300, 200) << 2 << QSize(400, 300);
        QTest::newRow("no reduction covers it: nothing") << 1 << QSize(500, 400) << 1 << QSize(0, 0);
        QTest::newRow("turned: the upright sides count") << 6 << QSize(75, 100) << 8 << QSize(75, 100);
    }
    void previewIsScaledInTheDctDomain()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, atLeast);
        QFETCH(int, denominator);
        QFETCH(QSize, size);
        Fixtures::JpegRecipe recipe;
        recipe.width = 800;
        recipe.height = 600;
        if (orientation != 1)
            recipe.exif = Fixtures::ExifWithOrientation(orientation);
        QBuffer device;
        device.setData(Fixtures::Jpeg(recipe));
        device.open(QIODevice::ReadOnly);
        const Platform::TJpegPreview preview = Platform::DecodeJpegPreview(&device, atLeast);
        QCOMPARE(preview.fullSize, orientation == 1 ? QSize(800, 600) : QSize(600, 800));
        QCOMPARE(preview.scaleDenominator, denominator);
        QCOMPARE(preview.image.size(), size);
        if (preview.image.isNull())
            return;
        // A reduction of the picture, not some other picture.
        const QImage full = decodeWithQt(device.data(), "jpeg");
        const QImage reduced = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int worst = largestChannelDifference(preview.image, reduced);
        QVERIFY2(worst <= 12, qPrintable(QString::number(worst)));
    }

    void pngKeepsTheProfile()
    {
        Platform::TPictureInfo info;
        info.icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        const QString file = m_dir.filePath(QStringLiteral("profile.png"));
        Platform::EncodePicture(noisy(20, 10, false), file, Platform::ioPNG, info);
        const Platform::TDecoded decoded = decode(readBytes(file));
        QCOMPARE(decoded.info.icc, info.icc);
        QCOMPARE(decoded.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }

    void webpRoundTrip_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("lossy") << false << false;
        QTest::newRow("lossy with alpha") << true << false;
        QTest::newRow("lossless") << false << true;
        QTest::newRow("lossless with alpha") << true << true;
    }
    void webpRoundTrip()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, lossless);
        // Smooth, so that the lossy setting keeps it close.
        QImage picture(160, 120, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                picture.setPixel(x, y, qRgba(x, y * 2, 128, alpha ? 255 - x : 255));
        Platform::TPictureInfo info;
        info.lossless = lossless;
        const QString file = m_dir.filePath(QStringLiteral("round.webp"));
        Platform::EncodePicture(picture, file, Platform::ioWebP, info);
        const Platform::TDecoded decoded = decode(readBytes(file));
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.fileType, int(Platform::ioWebP));
        QCOMPARE(decoded.image.hasAlphaChannel(), alpha);
        const int worst = largestChannelDifference(decoded.image, picture);
        if (lossless)
            QCOMPARE(worst, 0);
        else
            QVERIFY2(worst <= 12, qPrintable(QString::number(worst)));
    }

    void webpTooWideIsRefusedAndKeepsTheFile()
    {
        const QString file = m_dir.filePath(QStringLiteral("kept.webp"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        QImage wide(16384, 2, QImage::Format_RGB888);
        wide.fill(Qt::gray);
        try {
            Platform::EncodePicture(wide, file, Platform::ioWebP);
            QFAIL("a picture wider than WebP allows was written");
        } catch (const Platform::Exception& e) {
            QVERIFY2(e.Message().contains(QLatin1String("16383")), qPrintable(e.Message()));
        }
        QCOMPARE(readBytes(file), QByteArray("old contents"));
    }
};

QTEST_GUILESS_MAIN(TestFastCodecs)
#include "tst_fastcodecs.moc"
