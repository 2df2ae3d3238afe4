// SPDX-License-Identifier: MIT
// Pictures that used to come out wrong: Targa of every origin and kind, 16-bit TIFF stored
// plane by plane, icon files of several sizes, and the stored orientation of every format.
// Each file is written here byte by byte (or by libtiff, or tagged by exiv2) from a known
// picture, so the expected decode is that picture.
#include "CodecFormats.h"
#include "PictureFiles.h"
#include "TestPictures.h"

#include <QTemporaryDir>
#include <QTest>

#include <tiffio.h>

using namespace PictureFiles;
using TestPictures::pngBytes;

namespace {

// Seven colours in blocks, and a mark in the top-left corner: fits a colour map.
QImage mapped(int w, int h, bool grey, bool alpha)
{
    const QList<QRgb> colours { qRgba(200, 30, 30, 255), qRgba(30, 160, 60, 140), qRgba(40, 60, 210, 255),
        qRgba(250, 250, 250, 0), qRgba(90, 90, 20, 200), qRgba(10, 10, 10, 255), qRgba(255, 128, 0, 60) };
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c = colours[(x < 3 && y < 2) ? 6 : (x / 3 + 2 * (y / 3)) % 6];
            if (grey)
                c = qRgba(qRed(c), qRed(c), qRed(c), qAlpha(c));
            if (!alpha)
                c |= 0xFF000000u;
            image.setPixel(x, y, c);
        }
    return image;
}

struct TgaKind
{
    int type; // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length encoded
    int bits; // 8 (map index, grey), 16 (grey + alpha), 24, 32
    bool rightToLeft;
    bool topToBottom;
};

QByteArray little16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

// The Targa file of the picture, pixels stored in the order its origin bits say.
QByteArray targaFile(const QImage& image, const TgaKind& k)
{
    const int w = image.width();
    const int h = image.height();
    const bool colourMapped = (k.type & 7) == 1;
    QList<QRgb> palette;
    if (colourMapped)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!palette.contains(image.pixel(x, y)))
                    palette << image.pixel(x, y);
    const int alphaBits = k.bits == 32 || k.bits == 16 ? 8 : 0;
    QByteArray out;
    out += char(0); // no id
    out += char(colourMapped ? 1 : 0);
    out += char(k.type);
    out += little16(0) + little16(int(palette.size())) + char(colourMapped ? 32 : 0);
    out += little16(0) + little16(0) + little16(w) + little16(h);
    out += char(k.bits);
    out += char(alphaBits | (k.rightToLeft ? 0x10 : 0) | (k.topToBottom ? 0x20 : 0));
    for (const QRgb c : palette)
        out += QByteArray(1, char(qBlue(c))) + char(qGreen(c)) + char(qRed(c)) + char(qAlpha(c));

    const auto bytesOf = [&](QRgb c) -> QByteArray {
        if (colourMapped)
            return QByteArray(1, char(palette.indexOf(c)));
        if ((k.type & 7) == 3)
            return k.bits == 16 ? QByteArray(1, char(qRed(c))) + char(qAlpha(c)) : QByteArray(1, char(qRed(c)));
        QByteArray p = QByteArray(1, char(qBlue(c))) + char(qGreen(c)) + char(qRed(c));
        return k.bits == 32 ? p + char(qAlpha(c)) : p;
    };
    QList<QByteArray> pixels;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx)
            pixels << bytesOf(image.pixel(k.rightToLeft ? w - 1 - sx : sx, k.topToBottom ? sy : h - 1 - sy));
    if (!(k.type & 8)) {
        for (const QByteArray& p : pixels)
            out += p;
        return out;
    }
    // Runs of equal pixels as run packets, the rest as raw packets; packets cross rows.
    for (qsizetype i = 0; i < pixels.size();) {
        qsizetype run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run > 1) {
            out += char(0x80 | (run - 1));
            out += pixels[i];
            i += run;
            continue;
        }
        qsizetype raw = 1;
        while (i + raw < pixels.size() && raw < 128 && (i + raw + 1 >= pixels.size() || pixels[i + raw] != pixels[i + raw + 1]))
            ++raw;
        out += char(raw - 1);
        for (qsizetype j = 0; j < raw; ++j)
            out += pixels[i + j];
        i += raw;
    }
    return out;
}

// A 16-bit RGB(A) TIFF written by libtiff with its samples in separate planes.
bool planarTiff(const QString& file, const QImage& image, bool alpha, bool bigEndian)
{
    TIFF* tiff = TIFFOpen(file.toLocal8Bit().constData(), bigEndian ? "wb" : "wl");
    if (!tiff)
        return false;
    const int samples = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
    if (alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<uint16_t> row(size_t(image.width()));
    bool ok = true;
    for (int s = 0; s < samples; ++s)
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                const int v = s == 0 ? qRed(c) : s == 1 ? qGreen(c) : s == 2 ? qBlue(c) : qAlpha(c);
                row[size_t(x)] = uint16_t(v * 257);
            }
            ok = ok && TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(s)) >= 0;
        }
    TIFFClose(tiff);
    return ok;
}

QByteArray big32(quint32 v)
{
    QByteArray out;
    for (const int shift : { 24, 16, 8, 0 })
        out += char((v >> shift) & 0xFF);
    return out;
}

// An ICO (type 1) or CUR (type 2) of PNG pictures of the given sides, in that order.
QByteArray iconFile(const QList<int>& sides, int type)
{
    QByteArray head = little16(0) + little16(type) + little16(int(sides.size()));
    QByteArray data;
    qsizetype offset = 6 + 16 * sides.size();
    for (const int side : sides) {
        const QByteArray png = pngBytes(pattern(side, side, true));
        head += char(side & 0xFF);
        head += char(side & 0xFF);
        head += QByteArray(2, '\0');
        head += little16(type == 1 ? 1 : 0) + little16(type == 1 ? 32 : 0);
        QByteArray size, at;
        for (int i = 0; i < 4; ++i) {
            size += char((png.size() >> (8 * i)) & 0xFF);
            at += char((offset >> (8 * i)) & 0xFF);
        }
        head += size + at;
        data += png;
        offset += png.size();
    }
    return head + data;
}

// An Apple icon of PNG pictures: 16 ("icp4"), 128 ("ic07"), 32 ("icp5").
QByteArray icnsFile()
{
    QByteArray body;
    for (const auto& [type, side] : QList<std::pair<QByteArray, int>> { { "icp4", 16 }, { "ic07", 128 }, { "icp5", 32 } }) {
        const QByteArray png = pngBytes(pattern(side, side, true));
        body += type + big32(quint32(png.size() + 8)) + png;
    }
    return QByteArray("icns") + big32(quint32(body.size() + 8)) + body;
}

} // namespace

class TestDecodeFixes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!have(QStringLiteral("exiv2")))
            QFAIL("exiv2 is missing: run scripts/deps.sh");
    }

    void targa_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("topToBottom");
        struct Row
        {
            const char* name;
            TgaKind kind;
        };
        const QList<Row> rows {
            { "grey-raw-bottom-left", { 3, 8, false, false } },
            { "grey-rle-bottom-left", { 11, 8, false, false } },
            { "grey-alpha-raw-top-left", { 3, 16, false, true } },
            { "grey-alpha-rle-bottom-left", { 11, 16, false, false } },
            { "palette-raw-bottom-left", { 1, 8, false, false } },
            { "palette-rle-bottom-left", { 9, 8, false, false } },
            { "rgb-raw-top-left", { 2, 24, false, true } },
            { "rgb-rle-bottom-left", { 10, 24, false, false } },
            { "rgba-rle-bottom-left", { 10, 32, false, false } },
            { "rgb-raw-top-right", { 2, 24, true, true } },
            { "rgba-raw-bottom-right", { 2, 32, true, false } },
            { "palette-rle-top-right", { 9, 8, true, true } },
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.kind.type << r.kind.bits << r.kind.rightToLeft << r.kind.topToBottom;
    }

    void targa()
    {
        QFETCH(int, type);
        QFETCH(int, bits);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, topToBottom);
        const bool grey = (type & 7) == 3;
        const bool alpha = bits == 32 || bits == 16 || (type & 7) == 1;
        const QImage picture = mapped(13, 9, grey, alpha);
        const QString file = path(QStringLiteral("%1.tga").arg(QTest::currentDataTag()));
        QVERIFY(writeBytes(file, targaFile(picture, { type, bits, rightToLeft, topToBottom })));
        // Targa has no signature: the extension names it, as when a file is opened.
        const Platform::TDecoded decoded = decodeFile(file, Platform::ioTGA);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.fileType, int(Platform::ioTGA));
        QCOMPARE(decoded.image.hasAlphaChannel(), alpha);
        QCOMPARE(difference(decoded.image, picture).max, 0);
    }

    void targaCutShortFails()
    {
        const QByteArray whole = targaFile(mapped(13, 9, false, false), { 10, 24, false, false });
        const QString file = path(QStringLiteral("cut.tga"));
        QVERIFY(writeBytes(file, whole.left(whole.size() - 10)));
        QVERIFY(decodeFile(file, Platform::ioTGA).image.isNull());
    }

    void planarSixteenBitTiff_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("rgb") << false << false;
        QTest::newRow("rgba") << true << false;
        QTest::newRow("rgb-big-endian") << false << true;
        QTest::newRow("rgba-big-endian") << true << true;
    }

    void planarSixteenBitTiff()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, bigEndian);
        const QImage picture = pattern(21, 14, alpha);
        const QString file = path(QStringLiteral("planar-%1.tif").arg(QTest::currentDataTag()));
        QVERIFY(planarTiff(file, picture, alpha, bigEndian));
        const Platform::TDecoded decoded = decodeFile(file);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.hasAlphaChannel(), alpha);
        QCOMPARE(difference(decoded.image, picture).max, 0);
    }

    void iconsOpenTheirLargestPicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("side");
        QTest::newRow("ico") << iconFile({ 16, 48, 32 }, 1) << "ico" << 48;
        QTest::newRow("ico-largest-first") << iconFile({ 64, 16 }, 1) << "ico" << 64;
        QTest::newRow("cur") << iconFile({ 16, 32 }, 2) << "cur" << 32;
        QTest::newRow("icns") << icnsFile() << "icns" << 128;
    }

    void iconsOpenTheirLargestPicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, extension);
        QFETCH(int, side);
        const QString name = path(QStringLiteral("%1.%2").arg(QTest::currentDataTag(), extension));
        QVERIFY(writeBytes(name, file));
        const Platform::TDecoded decoded = decodeFile(name, Platform::CodecOfExtension(extension)->fileType);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.size(), QSize(side, side));
        QCOMPARE(difference(decoded.image, pattern(side, side, true)).max, 0);
    }

    void storedOrientationIsApplied_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("tolerance");
        for (int o = 2; o <= 8; ++o) {
            QTest::addRow("png-%d", o) << "png" << "Exif.Image.Orientation" << o << 0;
            QTest::addRow("webp-%d", o) << "webp" << "Exif.Image.Orientation" << o << 0;
            QTest::addRow("tif-%d", o) << "tif" << "Exif.Image.Orientation" << o << 0;
            // JPEG's halved chroma blurs the corner mark's colour edge.
            QTest::addRow("jpg-%d", o) << "jpg" << "Exif.Image.Orientation" << o << 80;
        }
        for (const int o : { 3, 6, 8 }) {
            QTest::addRow("png-xmp-%d", o) << "png" << "Xmp.tiff.Orientation" << o << 0;
            QTest::addRow("jpg-xmp-%d", o) << "jpg" << "Xmp.tiff.Orientation" << o << 80;
        }
    }

    void storedOrientationIsApplied()
    {
        QFETCH(QString, extension);
        QFETCH(QString, tag);
        QFETCH(int, orientation);
        QFETCH(int, tolerance);
        const QImage stored = pattern(24, 16);
        const QString file = path(QStringLiteral("turned-%1.%2").arg(QTest::currentDataTag(), extension));
        // WebP at quality 100 is lossless.
        QVERIFY(stored.save(file, nullptr, 100));
        QVERIFY(!run(QStringLiteral("exiv2"), { QStringLiteral("-M"), QStringLiteral("set %1 %2").arg(tag).arg(orientation), file }).isNull());
        const Platform::TDecoded decoded = decodeFile(file);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        const QImage expected = TestPictures::orientedAsDefined(stored, orientation);
        QCOMPARE(decoded.image.size(), expected.size());
        const Difference d = difference(decoded.image, expected);
        QVERIFY2(d.max <= tolerance && d.mean <= 2.0, qPrintable(QStringLiteral("max %1, mean %2").arg(d.max).arg(d.mean)));
    }
};

QTEST_GUILESS_MAIN(TestDecodeFixes)
#include "tst_decodefixes.moc"
