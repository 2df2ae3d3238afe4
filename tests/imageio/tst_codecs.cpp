// SPDX-License-Identifier: MIT
// The codecs through real files: a round trip per writable format, names that lie, saves that
// fail, and the format codes of contents and extensions.
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "CodecFit.h"
#include "CodecFormats.h"
#include "Exceptions.h"
#include "IndependentReaders.h"
#include "PictureStore.h"
#include "Streams.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using TestFiles::readBytes;

namespace {

using IndependentReaders::identified;
using IndependentReaders::firstPixel;
using IndependentReaders::readable;

// Four flat quadrants; "mono" uses black and white only, "grey" grey levels only.
QImage quadrants(const QString& kind, int w = 24, int h = 16)
{
    QList<QRgb> colours { qRgb(200, 30, 30), qRgb(30, 160, 60), qRgb(40, 60, 210), qRgb(255, 255, 255) };
    if (kind == QLatin1String("mono"))
        colours = { qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0) };
    else if (kind == QLatin1String("grey"))
        colours = { qRgb(20, 20, 20), qRgb(90, 90, 90), qRgb(160, 160, 160), qRgb(240, 240, 240) };
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)]);
    return image;
}

struct Difference
{
    int max = 0;
    double mean = 0;
};

Difference compareRgb(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    Difference d;
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i) {
            const int diff = std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
            d.max = std::max(d.max, diff);
            sum += diff;
        }
    d.mean = double(sum) / (qint64(x.width()) * x.height() * 3);
    return d;
}

// Decodes the ASCIIHex data of one of our PostScript pages back into pixels.
QImage decodePostScript(const QByteArray& ps, int w, int h)
{
    const qsizetype start = ps.indexOf("image\n") + 6;
    const qsizetype end = ps.indexOf('>', start);
    QByteArray hex = ps.mid(start, end - start);
    hex.replace('\n', "");
    const QByteArray raw = QByteArray::fromHex(hex);
    if (raw.size() != qsizetype(w) * h * 3)
        return {};
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), raw.constData() + qsizetype(y) * w * 3, size_t(w) * 3);
    return image;
}

// A picture of one pixel value everywhere (flat, so that even a lossy file holds it closely)
// in a layout the savers receive. Its 16-bit samples have low bytes that 8 bits cannot hold,
// some of which a truncation rounds the wrong way (0x12C0 is 19 to the nearest level, 18 cut
// off; 0xFE00 253 and 254); its alpha is half.
QImage flatPicture(const QString& layout)
{
    constexpr int side = 16;
    const auto filled = [&](QImage::Format format, QColor colour) {
        QImage image(side, side, format);
        image.fill(colour);
        return image;
    };
    const QColor halfRed(255, 0, 0, 128);
    const QColor halfGrey(90, 90, 90, 128);
    if (layout == QLatin1String("RGB888"))
        return filled(QImage::Format_RGB888, QColor(200, 100, 50));
    if (layout == QLatin1String("ARGB32"))
        return filled(QImage::Format_ARGB32, halfRed);
    if (layout == QLatin1String("ARGB32 premultiplied"))
        return filled(QImage::Format_ARGB32_Premultiplied, halfRed);
    if (layout == QLatin1String("RGBA8888"))
        return filled(QImage::Format_RGBA8888, halfRed);
    if (layout == QLatin1String("RGBA64"))
        return filled(QImage::Format_RGBA64, QColor::fromRgba64(0xFFFF, 0x1234, 0, 0x8000));
    // Filled, not converted: Qt 6.4 multiplies the alpha too when it converts RGBA64 so.
    if (layout == QLatin1String("RGBA64 premultiplied"))
        return filled(QImage::Format_RGBA64_Premultiplied, QColor::fromRgba64(0xFFFF, 0x1234, 0, 0x8000));
    if (layout == QLatin1String("RGBX64"))
        return filled(QImage::Format_RGBX64, QColor::fromRgba64(0x12C0, 0xA0F0, 0xFE00));
    if (layout == QLatin1String("Grayscale8"))
        return filled(QImage::Format_Grayscale8, QColor(90, 90, 90));
    if (layout == QLatin1String("grey alpha 8"))
        return filled(QImage::Format_RGBA8888, halfGrey);
    if (layout == QLatin1String("grey alpha 16"))
        return filled(QImage::Format_RGBA64, QColor::fromRgba64(0x12C0, 0x12C0, 0x12C0, 0x8000));
    QImage grey(side, side, QImage::Format_Grayscale16);
    for (int y = 0; y < side; ++y)
        std::fill_n(reinterpret_cast<quint16*>(grey.scanLine(y)), side, quint16(0x12C0));
    return grey;
}

bool saveFails(const Platform::TIEBitmap& bitmap, const QString& file)
{
    try {
        Korvex::TIEBitMapHelper::SaveToFile(bitmap, file);
    } catch (const Platform::Exception&) {
        return true;
    }
    return false;
}

} // namespace

class TestCodecs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("lossy");
        const struct
        {
            const char* ext;
            const char* kind;
            bool lossy;
        } rows[] = {
            { "png", "colour", false },
            { "jpg", "colour", true },
            { "jpeg", "colour", true },
            { "jpe", "colour", true },
            { "jfif", "colour", true },
            { "bmp", "colour", false },
            { "dib", "colour", false },
            { "tif", "colour", false },
            { "tiff", "colour", false },
            { "fax", "colour", false },
            { "gif", "colour", false },
            { "psd", "colour", false },
            { "psb", "colour", false },
            { "svg", "colour", false },
            { "jp2", "colour", true },
            { "j2k", "colour", true },
            { "jpc", "colour", true },
            { "j2c", "colour", true },
            { "ico", "colour", false },
            { "pcx", "colour", false },
            { "tga", "colour", false },
            { "targa", "colour", false },
            { "vst", "colour", false },
            { "ppm", "colour", false },
            { "pxm", "colour", false },
            { "pgm", "grey", false },
            { "pbm", "mono", false },
            { "wbmp", "mono", false },
            { "dcx", "colour", false },
            { "dds", "colour", false },
            { "webp", "colour", true },
        };
        for (const auto& row : rows)
            QTest::newRow(row.ext) << QString::fromLatin1(row.ext) << QString::fromLatin1(row.kind)
                                   << row.lossy;
    }
    void roundTrip()
    {
        QFETCH(QString, extension);
        QFETCH(QString, kind);
        QFETCH(bool, lossy);
        const QImage picture = quadrants(kind);
        const QString file = path(QStringLiteral("round.") + extension);
        Korvex::TIEBitMapHelper::SaveToFile(Platform::TIEBitmap(picture), file);

        Platform::TIEBitmap back;
        Platform::TImageEnIO io(&back);
        io.LoadFromFile(file);
        QCOMPARE(back.Width(), picture.width());
        QCOMPARE(back.Height(), picture.height());
        // The content is of the extension's format, not a fall-back.
        QCOMPARE(io.LastFileType(), Platform::CodecOfExtension(extension)->fileType);
        const Difference d = compareRgb(picture, back.Image());
        if (lossy)
            QVERIFY2(d.mean < 8, qPrintable(QStringLiteral("mean difference %1").arg(d.mean)));
        else
            QCOMPARE(d.max, 0);
    }

    // Each writer keeps the deepest form its format holds, read by an independent reader; a
    // format without transparency gets the picture over white, one without depth rounded
    // samples, and the store's outcome says so.
    // Whether a picture is grey (which makes a PNG grey+alpha) and transparent is told in every
    // layout alike, by one pixel that breaks it.
    void greyAndTransparencyInEveryLayout_data()
    {
        QTest::addColumn<QImage::Format>("format");
        for (const QImage::Format format : { QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32,
                 QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888, QImage::Format_RGBX8888,
                 QImage::Format_RGBX64, QImage::Format_RGBA64, QImage::Format_BGR888 })
            QTest::addRow("%d", int(format)) << format;
    }
    void greyAndTransparencyInEveryLayout()
    {
        QFETCH(QImage::Format, format);
        QImage image(7, 3, format);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor(30 * x, 30 * x, 30 * x));
        QVERIFY(Platform::HasGreyPixels(image));
        QVERIFY(!Platform::HasTransparency(image));
        QImage coloured = image;
        coloured.setPixelColor(6, 2, QColor(180, 181, 180));
        QVERIFY(!Platform::HasGreyPixels(coloured));
        if (image.hasAlphaChannel()) {
            image.setPixelColor(6, 2, QColor(180, 180, 180, 254));
            QVERIFY(Platform::HasTransparency(image));
        }
    }

    void savesKeepWhatTheFormatHolds_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("holds");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QList<int>>("samples"); // the first pixel at 16 bits; empty: not compared
        QTest::addColumn<int>("tolerance");
        const QString none;
        const QString overWhite = QStringLiteral("%1 holds no transparency: composed over white");
        const QString reduced = QStringLiteral("%1 holds 8 bits a channel: reduced from 16 bits");
        const QString both = QStringLiteral(
            "%1 holds no transparency and 8 bits a channel: composed over white, reduced from 16 bits");
        const auto at16 = [](std::initializer_list<int> levels) {
            QList<int> samples;
            for (const int level : levels)
                samples << level * 257;
            return samples;
        };
        const QList<int> halfRed = at16({ 255, 0, 0, 128 });
        // Half-transparent red over white: 255, 255 * 127 / 255.
        const QList<int> redOverWhite = at16({ 255, 127, 127 });
        // The 16-bit red over white: 0x1234 * 1/2 + 0xFFFF * 1/2 for green, then 8 bits.
        const QList<int> deepOverWhite = at16({ 255, 137, 127 });
        const QList<int> deepRounded = at16({ 19, 160, 253 });
        const QList<int> deepRed { 0xFFFF, 0x1234, 0, 0x8000 };
        const QList<int> deepColour { 0x12C0, 0xA0F0, 0xFE00 };
        QTest::newRow("png RGB888") << "png" << "RGB888" << "srgb 8 False" << none << at16({ 200, 100, 50 }) << 0;
        QTest::newRow("png ARGB32") << "png" << "ARGB32" << "srgba 8 True" << none << halfRed << 0;
        QTest::newRow("png ARGB32 premultiplied") << "png" << "ARGB32 premultiplied" << "srgba 8 True" << none << halfRed << 0;
        QTest::newRow("png RGBA8888") << "png" << "RGBA8888" << "srgba 8 True" << none << halfRed << 0;
        QTest::newRow("png RGBA64") << "png" << "RGBA64" << "srgba 16 True" << none << deepRed << 0;
        QTest::newRow("png RGBA64 premultiplied") << "png" << "RGBA64 premultiplied" << "srgba 16 True" << none << deepRed << 0;
        QTest::newRow("png RGBX64") << "png" << "RGBX64" << "srgb 16 False" << none << deepColour << 0;
        QTest::newRow("png Grayscale8") << "png" << "Grayscale8" << "gray 8 False" << none << at16({ 90, 90, 90 }) << 0;
        QTest::newRow("png Grayscale16") << "png" << "Grayscale16" << "gray 16 False" << none << QList<int> { 0x12C0, 0x12C0, 0x12C0 } << 0;
        QTest::newRow("png grey alpha 8") << "png" << "grey alpha 8" << "graya 8 True" << none << at16({ 90, 90, 90, 128 }) << 0;
        QTest::newRow("png grey alpha 16") << "png" << "grey alpha 16" << "graya 16 True" << none << QList<int> { 0x12C0, 0x12C0, 0x12C0, 0x8000 } << 0;
        QTest::newRow("tif ARGB32") << "tif" << "ARGB32" << "srgba 8 True" << none << halfRed << 0;
        QTest::newRow("tif RGBA64") << "tif" << "RGBA64" << "srgba 16 True" << none << deepRed << 0;
        QTest::newRow("tif ARGB32 premultiplied") << "tif" << "ARGB32 premultiplied" << "srgba 8 True" << none << halfRed << 0;
        QTest::newRow("tif RGBA64 premultiplied") << "tif" << "RGBA64 premultiplied" << "srgba 16 True" << none << deepRed << 0;
        QTest::newRow("tif RGBX64") << "tif" << "RGBX64" << "srgb 16 False" << none << deepColour << 0;
        QTest::newRow("tif Grayscale8") << "tif" << "Grayscale8" << "gray 8 False" << none << at16({ 90, 90, 90 }) << 0;
        QTest::newRow("tif Grayscale16") << "tif" << "Grayscale16" << "gray 16 False" << none << QList<int> { 0x12C0, 0x12C0, 0x12C0 } << 0;
        QTest::newRow("jpg ARGB32") << "jpg" << "ARGB32" << "srgb 8 False" << overWhite.arg("JPEG") << redOverWhite << 2 * 257;
        QTest::newRow("jpg RGBA64") << "jpg" << "RGBA64" << "srgb 8 False" << both.arg("JPEG") << deepOverWhite << 2 * 257;
        QTest::newRow("jpg RGBX64") << "jpg" << "RGBX64" << "srgb 8 False" << reduced.arg("JPEG") << deepRounded << 2 * 257;
        QTest::newRow("jpg Grayscale8") << "jpg" << "Grayscale8" << "gray 8 False" << none << at16({ 90, 90, 90 }) << 257;
        QTest::newRow("jpg Grayscale16") << "jpg" << "Grayscale16" << "gray 8 False" << reduced.arg("JPEG") << at16({ 19, 19, 19 }) << 257;
        QTest::newRow("bmp ARGB32") << "bmp" << "ARGB32" << "srgb 8 False" << overWhite.arg("Windows Bitmap") << redOverWhite << 0;
        QTest::newRow("bmp RGB888") << "bmp" << "RGB888" << "srgb 8 False" << none << at16({ 200, 100, 50 }) << 0;
        QTest::newRow("bmp RGBX64") << "bmp" << "RGBX64" << "srgb 8 False" << reduced.arg("Windows Bitmap") << deepRounded << 0;
        QTest::newRow("bmp RGBA64") << "bmp" << "RGBA64" << "srgb 8 False" << both.arg("Windows Bitmap") << deepOverWhite << 0;
        QTest::newRow("webp ARGB32") << "webp" << "ARGB32" << "srgba 8 True" << none << halfRed << 2 * 257;
        QTest::newRow("webp RGBA64") << "webp" << "RGBA64" << "srgba 8 True" << reduced.arg("WebP") << at16({ 255, 18, 0, 128 }) << 2 * 257;
        QTest::newRow("avif ARGB32") << "avif" << "ARGB32" << "yuv 8 True" << none << halfRed << 3 * 257;
        QTest::newRow("avif RGBA64") << "avif" << "RGBA64" << "yuv 12 True" << none << deepRed << 3 * 257;
        QTest::newRow("avif RGBX64") << "avif" << "RGBX64" << "yuv 12 False" << none << deepColour << 3 * 257;
        // JPEG XL's lossy colour space moves a saturated red's blue by a few levels.
        QTest::newRow("jxl RGBA64") << "jxl" << "RGBA64" << "srgba 16 True" << none << deepRed << 12 * 257;
        QTest::newRow("jxl RGBX64") << "jxl" << "RGBX64" << "srgb 16 False" << none << deepColour << 3 * 257;
        QTest::newRow("gif RGBX64") << "gif" << "RGBX64" << "srgb 8 False" << reduced.arg("GIF") << deepRounded << 0;
    }
    void savesKeepWhatTheFormatHolds()
    {
        QFETCH(QString, extension);
        QFETCH(QString, layout);
        QFETCH(QString, holds);
        QFETCH(QString, note);
        QFETCH(QList<int>, samples);
        QFETCH(int, tolerance);
        const QString file = path(QStringLiteral("saved.") + extension);
        const Platform::TStoreOutcome written = Platform::WritePicture(flatPicture(layout), file, {});
        QVERIFY2(written.succeeded(), qPrintable(written.message()));
        QCOMPARE(written.note, note);
        QCOMPARE(identified(file), holds);
        const QList<int> read = firstPixel(readable(file));
        QCOMPARE(read.size(), samples.size());
        for (qsizetype i = 0; i < read.size(); ++i)
            QVERIFY2(std::abs(read[i] - samples[i]) <= tolerance,
                qPrintable(QStringLiteral("sample %1 is %2, expected %3").arg(i).arg(read[i]).arg(samples[i])));
    }

    void postScriptHoldsThePixels_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("ps") << QStringLiteral("ps") << QByteArray("%!PS-Adobe-3.0\n");
        QTest::newRow("eps") << QStringLiteral("eps") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n");
    }
    void postScriptHoldsThePixels()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, firstLine);
        const QImage picture = quadrants(QStringLiteral("colour"), 37, 11);
        const QString file = path(QStringLiteral("page.") + extension);
        Korvex::TIEBitMapHelper::SaveToFile(Platform::TIEBitmap(picture), file);
        const QByteArray ps = readBytes(file);
        QVERIFY(ps.startsWith(firstLine));
        QVERIFY(ps.contains("%%BoundingBox: 0 0 37 11\n"));
        QVERIFY(ps.contains("/Width 37 /Height 11"));
        QVERIFY(ps.trimmed().endsWith("%%EOF"));
        const QImage back = decodePostScript(ps, 37, 11);
        QVERIFY(!back.isNull());
        QCOMPARE(compareRgb(picture, back).max, 0);
    }

    void pdfIsOnePageOfThePicturesSize()
    {
        const QString file = path(QStringLiteral("page.pdf"));
        Korvex::TIEBitMapHelper::SaveToFile(
            Platform::TIEBitmap(quadrants(QStringLiteral("colour"), 40, 30)), file);
        const QByteArray pdf = readBytes(file);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
        QVERIFY(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 40(\\.0+)? 30(\\.0+)?\\]"))
                    .match(QString::fromLatin1(pdf))
                    .hasMatch());
        QVERIFY(pdf.contains("/Subtype /Image"));
        QVERIFY(pdf.contains("/Width 40"));
        QVERIFY(pdf.contains("/Height 30"));
    }

    void contentWinsOverAWrongName_data()
    {
        QTest::addColumn<QString>("writtenAs");
        QTest::addColumn<QString>("namedAs");
        QTest::newRow("PNG named .jpg") << QStringLiteral("png") << QStringLiteral("jpg");
        QTest::newRow("BMP named .png") << QStringLiteral("bmp") << QStringLiteral("png");
        QTest::newRow("PCX named .tif") << QStringLiteral("pcx") << QStringLiteral("tif");
        QTest::newRow("PSD named .gif") << QStringLiteral("psd") << QStringLiteral("gif");
        QTest::newRow("PNG named .dat") << QStringLiteral("png") << QStringLiteral("dat");
        QTest::newRow("DDS without extension") << QStringLiteral("dds") << QString();
    }
    void contentWinsOverAWrongName()
    {
        QFETCH(QString, writtenAs);
        QFETCH(QString, namedAs);
        const QImage picture = quadrants(QStringLiteral("colour"));
        const QString real = path(QStringLiteral("real.") + writtenAs);
        Korvex::TIEBitMapHelper::SaveToFile(Platform::TIEBitmap(picture), real);
        const QString named
            = path(QStringLiteral("named") + (namedAs.isEmpty() ? QString() : QLatin1Char('.') + namedAs));
        QFile::remove(named);
        QVERIFY(QFile::copy(real, named));

        Platform::TIEBitmap back;
        Platform::TImageEnIO io(&back);
        io.LoadFromFile(named);
        QCOMPARE(compareRgb(picture, back.Image()).max, 0);
        QCOMPARE(io.LastFileType(), Platform::CodecOfExtension(writtenAs)->fileType);
    }

    void failedSaveKeepsTheOldFile()
    {
        const QString file = path(QStringLiteral("keep.gif"));
        Korvex::TIEBitMapHelper::SaveToFile(Platform::TIEBitmap(quadrants(QStringLiteral("colour"))), file);
        const QByteArray before = readBytes(file);
        // Wider than ImageMagick may make a picture here, and GIF has no other writer.
        const Platform::TIEBitmap tooWide(17000, 1);
        QVERIFY(saveFails(tooWide, file));
        QCOMPARE(readBytes(file), before);
        QCOMPARE(
            QDir(m_dir.path()).entryList({ QStringLiteral("keep.gif*") }, QDir::Files | QDir::Hidden).size(),
            1);
    }

    void unknownExtensionWritesTheLastFormatElseJpeg()
    {
        const Platform::TIEBitmap picture(quadrants(QStringLiteral("colour")));
        Platform::TIEBitmap bitmap(picture);
        Platform::TImageEnIO io(&bitmap);
        io.SaveToFile(path(QStringLiteral("first.xyz")));
        QCOMPARE(Korvex::ImageFormat(path(QStringLiteral("first.xyz"))), Korvex::ifJPEG);

        Korvex::TIEBitMapHelper::SaveToFile(picture, path(QStringLiteral("source.bmp")));
        io.LoadFromFile(path(QStringLiteral("source.bmp")));
        io.SaveToFile(path(QStringLiteral("second.xyz")));
        QCOMPARE(Korvex::ImageFormat(path(QStringLiteral("second.xyz"))), Korvex::ifBMP);
    }

    void formatsWithoutAWriterAreRefused_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char* ext : { "ien", "dcm", "hdp", "jxr", "avi" })
            QTest::newRow(ext) << QString::fromLatin1(ext);
    }
    void formatsWithoutAWriterAreRefused()
    {
        QFETCH(QString, extension);
        const QString file = path(QStringLiteral("refused.") + extension);
        QVERIFY(saveFails(Platform::TIEBitmap(quadrants(QStringLiteral("colour"))), file));
        QVERIFY(!QFile::exists(file));
    }

    void formatOfContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            quadrants(QStringLiteral("colour")).save(&buffer, "PNG");
        }
        QByteArray riff("RIFF\x24\0\0\0WEBPVP8 ", 16);
        QByteArray wave("RIFF\x24\0\0\0WAVEfmt ", 16);
        QTest::newRow("png") << png << Korvex::ifPNG;
        QTest::newRow("svg tag") << QByteArray("<?xml version=\"1.0\"?>\n<svg width=\"4\"/>")
                                 << Korvex::ifSVG;
        QTest::newRow("svg tag deep in a png") << png + "<svg " << Korvex::ifSVG;
        QTest::newRow("svg without blank") << QByteArray("<svg>") << Korvex::ifUnknown;
        QTest::newRow("riff webp") << riff << Korvex::ifWebP;
        QTest::newRow("riff wave") << wave << Korvex::ifUnknown;
        QTest::newRow("text") << QByteArray("just some words\n") << Korvex::ifUnknown;
        QTest::newRow("empty") << QByteArray() << Korvex::ifUnknown;
    }
    void formatOfContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        Platform::TBytesStream s(content);
        s.SetPosition(content.size() / 2);
        const qint64 kept = s.Position();
        QCOMPARE(
            Korvex::ImageFormat(&s), content.isEmpty() || code != Korvex::ifPNG ? code : Korvex::ifUnknown);
        QCOMPARE(s.Position(), kept);
        // From the start the header detection sees the picture.
        s.SetPosition(0);
        QCOMPARE(Korvex::ImageFormat(&s), code);
        QCOMPARE(s.Position(), 0);

        const QString file = path(QStringLiteral("content.bin"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        QCOMPARE(Korvex::ImageFormat(file), code);
    }

    void formatOfAMissingFileIsUnknown()
    {
        QCOMPARE(Korvex::ImageFormat(path(QStringLiteral("missing.png"))), Korvex::ifUnknown);
        QCOMPARE(Korvex::ImageFormat(m_dir.path()), Korvex::ifUnknown);
        QCOMPARE(Korvex::ImageFormat(static_cast<Platform::TStream*>(nullptr)), Korvex::ifUnknown);
    }

    void formatOfExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("code");
        QTest::newRow("png") << "png" << Korvex::ifPNG;
        QTest::newRow("Png") << "Png" << Korvex::ifPNG;
        QTest::newRow("PNG") << "PNG" << Korvex::ifPNG;
        QTest::newRow("jpg") << "jpg" << Korvex::ifJPEG;
        QTest::newRow("JPEG") << "JPEG" << Korvex::ifJPEG;
        QTest::newRow("jpe") << "jpe" << Korvex::ifUnknown;
        QTest::newRow("bmp") << "bmp" << Korvex::ifBMP;
        QTest::newRow("gif") << "gif" << Korvex::ifGIF;
        QTest::newRow("tif") << "tif" << Korvex::ifTIFF;
        QTest::newRow("Tiff") << "Tiff" << Korvex::ifTIFF;
        QTest::newRow("svg") << "svg" << Korvex::ifUnknown;
        QTest::newRow("empty") << "" << Korvex::ifUnknown;
    }
    void formatOfExtension()
    {
        QFETCH(QString, extension);
        QFETCH(int, code);
        QCOMPARE(Korvex::ImageFormatOfExtension(extension), code);
    }

    void riffChecks()
    {
        Platform::TBytesStream s(QByteArray("RIFF\x10\0\0\0WEBPVP8L", 16));
        s.SetPosition(5);
        QVERIFY(Korvex::IsWebP(&s));
        QCOMPARE(s.Position(), 5);
        QVERIFY(Korvex::CheckWebP(&s));
        QCOMPARE(s.Position(), 12); // CheckWebP leaves the stream after "WEBP"
        QVERIFY(Korvex::CheckRIFF(&s, 12, QStringLiteral("VP8L")));
        QVERIFY(!Korvex::CheckRIFF(&s, 12, QStringLiteral("VP8 ")));
        QByteArray data;
        QVERIFY(Korvex::ReadWebP(&s, data, 4, 8));
        QCOMPARE(data, QByteArray("WEBP"));
        QVERIFY(!Korvex::ReadWebP(&s, data, 8, 12)); // only 4 bytes remain
    }
};

QTEST_MAIN(TestCodecs)
#include "tst_codecs.moc"
