// SPDX-License-Identifier: MIT
// A picture saved again keeps what surrounds its pixels: the JPEG quality and subsampling,
// EXIF, XMP and the ICC profile, checked with the tools of other projects (ImageMagick's
// identify, exiv2); damaged or oversized metadata never stops an open or a save.
#include "Checksums.h"
#include "CodecFormats.h"
#include "CodecWrite.h"
#include "IccProfiles.h"
#include "ImageEnIO.h"
#include "Orientation.h"
#include "PictureFiles.h"
#include "TestPictures.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>

#include <lcms2.h>
#include <turbojpeg.h>

using namespace PictureFiles;
using TestPictures::pngBytes;

namespace {

// A JPEG made by TurboJPEG itself, not by the program.
QByteArray jpegOf(const QImage& image, int quality, int subsampling)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(), TJPF_RGB,
        &out, &size, subsampling, quality, 0);
    tjDestroy(handle);
    const QByteArray bytes = failed ? QByteArray() : QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    return bytes;
}

// A Display P3 profile (P3 primaries, D65, the sRGB curve), made by lcms2 once: its header
// holds the time it was made, so each call would give other bytes.
const QByteArray& displayP3Profile()
{
    static const QByteArray profile = IccProfiles::rgbProfile(IccProfiles::kDisplayP3);
    return profile;
}

// Whether two profiles give the same colours: a few RGB values through each, to Lab.
bool sameColours(const QByteArray& a, const QByteArray& b)
{
    const auto toLab = [](const QByteArray& icc, const uint8_t* rgb, cmsCIELab* lab) {
        cmsHPROFILE in = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        cmsHPROFILE out = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM t = in ? cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
        if (t)
            cmsDoTransform(t, rgb, lab, 6);
        if (t)
            cmsDeleteTransform(t);
        if (in)
            cmsCloseProfile(in);
        cmsCloseProfile(out);
        return t != nullptr;
    };
    const uint8_t rgb[18] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 64, 32, 20, 200, 120 };
    cmsCIELab x[6], y[6];
    if (!toLab(a, rgb, x) || !toLab(b, rgb, y))
        return false;
    for (int i = 0; i < 6; ++i)
        if (cmsDeltaE(&x[i], &y[i]) > 1.0)
            return false;
    return true;
}

// identify's view of a JPEG: "quality|sampling factors".
QString jpegFacts(const QString& path)
{
    return QString::fromUtf8(run(QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%Q|%[jpeg:sampling-factor]"), path })).trimmed();
}

// The bytes with a segment (marker, payload) inserted right after the JPEG's start marker.
QByteArray withJpegSegment(const QByteArray& jpeg, quint8 marker, const QByteArray& payload)
{
    QByteArray segment("\xFF");
    segment += char(marker);
    const int length = int(payload.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// The PNG with a chunk inserted right after its header chunk, or right before its end chunk.
QByteArray withPngChunk(const QByteArray& png, const QByteArray& type, const QByteArray& body, bool atEnd = false)
{
    QByteArray chunk;
    const quint32 length = quint32(body.size());
    for (int shift : { 24, 16, 8, 0 })
        chunk += char((length >> shift) & 0xFF);
    const quint32 crc = Checksums::crc32(type + body);
    chunk += type + body;
    for (int shift : { 24, 16, 8, 0 })
        chunk += char((crc >> shift) & 0xFF);
    constexpr int afterHeader = 8 + 25;
    const qsizetype at = atEnd ? png.size() - 12 : afterHeader;
    return png.left(at) + chunk + png.mid(at);
}

QByteArray iccChunkBody(const QByteArray& profile)
{
    return QByteArray("icc\0\0", 5) + qCompress(profile, 9).mid(4); // zlib stream without Qt's length
}

} // namespace

class TestMetadata : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A JPEG with camera EXIF (orientation 6 and a thumbnail), XMP and a Display P3 profile,
    // all written by exiv2.
    QString richJpeg()
    {
        const QString file = path(QStringLiteral("rich.jpg"));
        if (QFile::exists(file))
            return file;
        writeBytes(file, jpegOf(pattern(32, 24), 90, TJSAMP_420));
        writeBytes(path(QStringLiteral("rich.icc")), displayP3Profile());
        writeBytes(path(QStringLiteral("rich-thumb.jpg")), jpegOf(pattern(8, 6), 80, TJSAMP_420));
        run(QStringLiteral("exiv2"), { QStringLiteral("-iC"), file });
        run(QStringLiteral("exiv2"), { QStringLiteral("-it"), file });
        run(QStringLiteral("exiv2"),
            { QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Quorrel Test Camera"), QStringLiteral("-M"),
                QStringLiteral("set Exif.Photo.DateTimeOriginal 2024:05:06 07:08:09"), QStringLiteral("-M"),
                QStringLiteral("set Exif.GPSInfo.GPSLatitude 48/1 51/1 2400/100"), QStringLiteral("-M"),
                QStringLiteral("set Exif.Image.Orientation 6"), QStringLiteral("-M"),
                QStringLiteral("set Xmp.dc.title Lighthouse at dawn"), file });
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* tool : { "exiv2", "identify" })
            if (!have(QLatin1String(tool)))
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/deps.sh").arg(QLatin1String(tool))));
    }

    void jpegQualityAndSubsamplingKept_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("subsampling");
        QTest::newRow("q92-420") << 92 << int(TJSAMP_420);
        QTest::newRow("q92-444") << 92 << int(TJSAMP_444);
        QTest::newRow("q75-422") << 75 << int(TJSAMP_422);
        QTest::newRow("q50-420") << 50 << int(TJSAMP_420);
        QTest::newRow("q98-440") << 98 << int(TJSAMP_440);
        QTest::newRow("q85-grey") << 85 << int(TJSAMP_GRAY);
        QTest::newRow("q20-444") << 20 << int(TJSAMP_444);
    }

    void jpegQualityAndSubsamplingKept()
    {
        QFETCH(int, quality);
        QFETCH(int, subsampling);
        const QString source = path(QStringLiteral("q-%1.jpg").arg(QTest::currentDataTag()));
        QVERIFY(writeBytes(source, jpegOf(pattern(40, 32), quality, subsampling)));
        const QString before = jpegFacts(source);
        QVERIFY(before.startsWith(QString::number(quality) + QLatin1Char('|')));

        const Platform::TDecoded decoded = decodeFile(source);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.info.jpegQuality, quality);
        const QString saved = path(QStringLiteral("q-%1-saved.jpg").arg(QTest::currentDataTag()));
        Platform::EncodePicture(decoded.image, saved, Platform::ioJPEG, decoded.info);
        QCOMPARE(jpegFacts(saved), before);
    }

    void qualitySettingAndDefault()
    {
        const QString source = path(QStringLiteral("setting.jpg"));
        QVERIFY(writeBytes(source, jpegOf(pattern(40, 32), 92, TJSAMP_420)));
        Platform::TDecoded decoded = decodeFile(source);
        decoded.info.qualityOverride = 60;
        Platform::EncodePicture(decoded.image, path(QStringLiteral("setting-60.jpg")), Platform::ioJPEG, decoded.info);
        QVERIFY(jpegFacts(path(QStringLiteral("setting-60.jpg"))).startsWith(QStringLiteral("60|")));
        // A picture that was no JPEG is written at 92.
        Platform::EncodePicture(pattern(40, 32), path(QStringLiteral("default.jpg")), Platform::ioJPEG, {});
        QVERIFY(jpegFacts(path(QStringLiteral("default.jpg"))).startsWith(QStringLiteral("92|")));
    }

    void losslessWebpStaysLossless()
    {
        const QString source = path(QStringLiteral("lossless.webp"));
        QVERIFY(pattern(40, 32).save(source, "WEBP", 100));
        const Platform::TDecoded decoded = decodeFile(source);
        QVERIFY(decoded.info.lossless);
        const QString saved = path(QStringLiteral("lossless-saved.webp"));
        Platform::EncodePicture(decoded.image, saved, Platform::ioWebP, decoded.info);
        QCOMPARE(difference(decodeFile(saved).image, pattern(40, 32)).max, 0);
        // A lossy source is written lossy again.
        const QString lossy = path(QStringLiteral("lossy.webp"));
        QVERIFY(pattern(40, 32).save(lossy, "WEBP", 80));
        QVERIFY(!decodeFile(lossy).info.lossless);
    }

    void metadataKept_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char* extension : { "jpg", "png", "tif", "webp" })
            QTest::newRow(extension) << QString::fromLatin1(extension);
    }

    void metadataKept()
    {
        QFETCH(QString, extension);
        const Platform::TDecoded decoded = decodeFile(richJpeg());
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        // Stored 32 x 24 with orientation 6: upright it stands 24 x 32.
        QCOMPARE(decoded.image.size(), QSize(24, 32));
        const QString saved = path(QStringLiteral("kept.") + extension);
        Platform::EncodePicture(decoded.image, saved, Platform::CodecOfExtension(extension)->fileType, decoded.info);

        const QString tags = QString::fromUtf8(run(QStringLiteral("exiv2"), { QStringLiteral("-pa"), saved }));
        QVERIFY2(tags.contains(QLatin1String("Quorrel Test Camera")), qPrintable(tags));
        QVERIFY(tags.contains(QLatin1String("2024:05:06 07:08:09")));
        QVERIFY(tags.contains(QLatin1String("Exif.GPSInfo.GPSLatitude")));
        QVERIFY(tags.contains(QLatin1String("Lighthouse at dawn")));
        QVERIFY2(!tags.contains(QLatin1String("Exif.Thumbnail")), "the old thumbnail was kept");
        const QString orientation = tags.split(QLatin1Char('\n')).filter(QStringLiteral("Exif.Image.Orientation")).join(QString());
        QVERIFY2(orientation.contains(QLatin1String("top, left")), qPrintable(orientation));
        const QByteArray icc = run(QStringLiteral("exiv2"), { QStringLiteral("-pC"), saved });
        QCOMPARE(icc, displayP3Profile());
        // And the picture's own reader finds it too (libpng, libwebp, libjpeg, libtiff via Qt).
        QImage plain;
        QVERIFY(plain.load(saved));
        QCOMPARE(plain.colorSpace().iccProfile(), displayP3Profile());

        // Opened again, the picture is not turned a second time.
        const Platform::TDecoded again = decodeFile(saved);
        QCOMPARE(again.image.size(), QSize(24, 32));
    }

    void metadataKeptInAvifAndJpegXl_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("avif") << QStringLiteral("avif");
        QTest::newRow("jxl") << QStringLiteral("jxl");
    }

    void metadataKeptInAvifAndJpegXl()
    {
        QFETCH(QString, extension);
        const Platform::TDecoded decoded = decodeFile(richJpeg());
        const QString saved = path(QStringLiteral("kept.") + extension);
        Platform::EncodePicture(decoded.image, saved, Platform::CodecOfExtension(extension)->fileType, decoded.info);
        const Platform::TDecoded again = decodeFile(saved);
        QVERIFY2(!again.image.isNull(), qPrintable(again.error));
        QCOMPARE(again.image.size(), QSize(24, 32));
        QVERIFY(again.info.exif.contains("Quorrel Test Camera"));
        QCOMPARE(Platform::ExifOrientation(again.info.exif), 1);
        QVERIFY(again.info.xmp.contains("Lighthouse at dawn"));
        // A lossy JPEG XL keeps a profile it can name as its colour encoding and gives back an
        // equivalent profile of its own making.
        QVERIFY(again.info.icc == displayP3Profile() || (extension == QLatin1String("jxl") && sameColours(again.info.icc, displayP3Profile())));
    }

    void readerAndWriterCarryTheMetadata()
    {
        // Opened into a bitmap and saved from it, as the program does.
        Platform::TIEBitmap bitmap;
        Platform::TImageEnIO io(&bitmap);
        io.LoadFromFile(richJpeg());
        QVERIFY(bitmap.Info.exif.contains("Quorrel Test Camera"));
        const QString saved = path(QStringLiteral("through-bitmap.png"));
        io.SaveToFile(saved);
        const QString tags = QString::fromUtf8(run(QStringLiteral("exiv2"), { QStringLiteral("-pa"), saved }));
        QVERIFY(tags.contains(QLatin1String("Quorrel Test Camera")));
        QCOMPARE(run(QStringLiteral("exiv2"), { QStringLiteral("-pC"), saved }), displayP3Profile());
    }

    void clipboardPngKeepsTheProfile()
    {
        const Platform::TDecoded decoded = decodeFile(richJpeg());
        QImage image = decoded.image;
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        for (const QByteArray& icc : { QByteArray(), decoded.info.icc }) {
            const QImage pasted = QImage::fromData(Platform::ClipboardPng(image, icc), "PNG");
            QCOMPARE(pasted.size(), image.size());
            QCOMPARE(pasted.dotsPerMeterX(), 11811);
            QCOMPARE(pasted.colorSpace().iccProfile(), displayP3Profile());
        }
    }

    // A colour profile describes colour pictures only: a grey picture whose profile is an RGB one
    // (as a gamma of the file it came from gives) is written without it, not made invalid.
    void pngProfileMatchesTheChannels_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("profiled");
        QTest::newRow("colour") << QImage::Format_RGB888 << true;
        QTest::newRow("colour 16-bit") << QImage::Format_RGBX64 << true;
        QTest::newRow("grey") << QImage::Format_Grayscale8 << false;
        QTest::newRow("grey 16-bit") << QImage::Format_Grayscale16 << false;
    }
    void pngProfileMatchesTheChannels()
    {
        QFETCH(QImage::Format, format);
        QFETCH(bool, profiled);
        QImage image(16, 8, format);
        image.fill(QColor(90, 90, 90));
        Platform::TPictureInfo info;
        info.icc = QColorSpace(QColorSpace::SRgb).iccProfile();
        QString error;
        const QByteArray png = Platform::EncodePictureBytes(image, Platform::ioPNG, QStringLiteral("png"), info, error);
        QVERIFY2(!png.isEmpty(), qPrintable(error));
        QCOMPARE(png.contains("iCCP"), profiled);
        QCOMPARE(Platform::ClipboardPng(image, info.icc).contains("iCCP"), profiled);
        QCOMPARE(QImage::fromData(png, "PNG").size(), image.size());
        const QByteArray jpeg
            = Platform::EncodePictureBytes(image, Platform::ioJPEG, QStringLiteral("jpg"), info, error);
        QVERIFY2(!jpeg.isEmpty(), qPrintable(error));
        QCOMPARE(jpeg.contains("ICC_PROFILE"), profiled);
    }

    // The metadata step reads a PNG without its picture data; chunks on either side of it,
    // between many IDAT chunks of a large file, are still found.
    void pngMetadataAroundThePictureData()
    {
        const QImage noise = TestPictures::noisePicture(900, 700, 7);
        const QByteArray xmp("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/"
                             "02/22-rdf-syntax-ns#\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                             "<dc:title>Placed after the pixels</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>");
        const QByteArray png = withPngChunk(withPngChunk(pngBytes(noise), "iCCP", iccChunkBody(displayP3Profile())),
            "iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp, true);
        QVERIFY(png.count("IDAT") > 10);
        const QString file = path(QStringLiteral("around.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(png) == png.size());
        out.close();
        const Platform::TDecoded decoded = decodeFile(file);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QImage pixels = decoded.image.convertToFormat(QImage::Format_RGB888);
        pixels.setColorSpace(noise.colorSpace());
        QCOMPARE(pixels, noise);
        QCOMPARE(decoded.info.icc, displayP3Profile());
        QVERIFY(decoded.info.xmp.contains("Placed after the pixels"));
    }

    void badMetadataIsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("extension");
        const QByteArray jpeg = jpegOf(pattern(16, 12), 90, TJSAMP_420);
        const QByteArray png = pngBytes(pattern(16, 12));
        // An IFD far past the block's end, and entries that point nowhere.
        const QByteArray damagedExif = QByteArray("Exif\0\0II*\0\xF0\xFF\xFF\x0F", 14) + QByteArray(40, '\xEE');
        QTest::newRow("damaged-exif") << withJpegSegment(jpeg, 0xE1, damagedExif) << QStringLiteral("jpg");
        const QByteArray notXml = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta <<< not & xml";
        QTest::newRow("xmp-not-xml") << withJpegSegment(jpeg, 0xE1, notXml) << QStringLiteral("jpg");
        QByteArray huge(100 * 1024 * 1024, '\0');
        huge.replace(0, 4, "\x06\x40\x00\x00"); // the profile's own size field: 100 MiB
        QTest::newRow("icc-100mb") << withPngChunk(png, "iCCP", iccChunkBody(huge)) << QStringLiteral("png");
        QTest::newRow("icc-garbage") << withPngChunk(png, "iCCP", iccChunkBody(QByteArray(300, '\x5A'))) << QStringLiteral("png");
    }

    void badMetadataIsLeftOut()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, extension);
        const QString source = path(QStringLiteral("bad-%1.%2").arg(QTest::currentDataTag(), extension));
        QVERIFY(writeBytes(source, file));
        const Platform::TDecoded decoded = decodeFile(source);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.size(), QSize(16, 12));
        QVERIFY(decoded.info.icc.size() < 1024 * 1024);
        QVERIFY(!decoded.info.xmp.contains("<<<"));
        // The save goes on, with what could be kept.
        for (const char* target : { "jpg", "png", "webp", "tif" }) {
            const QString saved = path(QStringLiteral("bad-%1-saved.%2").arg(QTest::currentDataTag(), QLatin1String(target)));
            Platform::EncodePicture(decoded.image, saved, Platform::CodecOfExtension(QLatin1String(target))->fileType, decoded.info);
            QCOMPARE(decodeFile(saved).image.size(), QSize(16, 12));
        }
    }
};

QTEST_GUILESS_MAIN(TestMetadata)
#include "tst_metadata.moc"
