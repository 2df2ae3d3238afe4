// SPDX-License-Identifier: MIT
// Pictures the batch mode streams: the file written row by row is the whole-picture path's
// file byte for byte, for PNG and JPEG in and out, bands at the top, the bottom and over the
// whole picture, scales that shrink, keep and enlarge, with and without metadata, in every
// layout the readers give (grey, grey with alpha, RGB, RGBA at 8 and 16 bits), fitted to
// JPEG as the saver fits them, with its note; pictures whose written layout only the whole
// picture tells go whole; a picture over the decode
// budget is streamed by the real program, and one that cannot be streamed is refused saying
// why; a stream that breaks off leaves no file behind.
#include "BandRowsInput.h"
#include "BatchStream.h"
#include "CodecFormats.h"
#include "IEBitmap.h"
#include "PictureStore.h"
#include "TestFiles.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace TestFiles;
using namespace TestPictures;

namespace {

// A TIFF-structured EXIF block of one tag (the camera's make), as the readers hand it over.
QByteArray exifBlock()
{
    QByteArray block("II*\0", 4);
    const auto u16 = [&](quint16 v) { block.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); };
    u32(8); // the first directory
    u16(1); // one entry
    u16(0x010F); // Make
    u16(2); // ASCII
    u32(4);
    block.append("Cam\0", 4);
    u32(0); // no next directory
    return block;
}

Quorrel::BatchOptions optionsFor(int top, int bottom, int scale, const QString& folder, const QString& format)
{
    Quorrel::BatchOptions options;
    options.top = { double(top), false };
    options.bottom = { double(bottom), false };
    options.scale = scale;
    options.output = folder + QLatin1Char('/');
    options.format = format;
    return options;
}

// What the batch mode wrote before it streamed, and still writes for what it does not
// stream: the picture read whole, the band engine's result, the store's writer.
QString wholePictureResult(const Quorrel::BatchOptions& options, const QString& picture, QString& error, QString& note)
{
    Platform::TReadPicture decoded = Platform::ReadPicture(picture);
    if (!decoded.outcome.succeeded()) {
        error = decoded.outcome.message();
        return {};
    }
    const Platform::TIEBitmap master(std::move(decoded.image));
    const std::optional<Quorrel::BandOperation> operation = BandOperationFor(options, master.Height(), error);
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview preview;
    if (!operation || !operation->apply(master.Image(), stretcher, preview))
        return {};
    const QString extension = options.format.isEmpty() ? QFileInfo(picture).suffix() : options.format;
    const QString target = QFileInfo(options.output).absolutePath() + QStringLiteral("/whole.") + extension;
    const Platform::TStoreOutcome written = Platform::WritePicture(preview.result, target, decoded.info);
    if (!written.succeeded())
        error = written.message();
    note = written.note;
    return target;
}

// A noise picture in format; with greyColour every pixel's colour channels are equal (grey
// with alpha, as the PNG reader gives it, in an RGBA format).
QImage layoutPicture(int w, int h, QImage::Format format, bool greyColour)
{
    QImage image = noisePicture(w, h, 5, format);
    if (!greyColour)
        return image;
    const bool deep = format == QImage::Format_RGBA64;
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            if (deep) {
                auto* p = reinterpret_cast<quint16*>(row) + 4 * x;
                p[1] = p[2] = p[0];
            } else {
                uchar* p = row + 4 * x;
                p[1] = p[2] = p[0];
            }
        }
    }
    return image;
}

} // namespace

class TestBatchStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // name's extension tells the format; metadata adds a profile and an EXIF block.
    QString writePicture(const QString& name, const QImage& image, bool metadata,
        Platform::TJpegSubsampling subsampling = Platform::TJpegSubsampling::Unknown)
    {
        Platform::TPictureInfo info;
        info.jpegSubsampling = subsampling;
        if (metadata) {
            info.icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
            info.exif = exifBlock();
        }
        const QString file = path(name);
        if (!QFile::exists(file) && !Platform::WritePicture(image, file, info).succeeded())
            return {};
        return file;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void streamedFileIsTheWholePictureFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("metadata");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("format"); // of the result; empty: the picture's own
        QTest::addColumn<int>("layout"); // of the picture
        QTest::addColumn<bool>("greyColour"); // its colour channels equal in every pixel

        const QString same;
        const int rgb = QImage::Format_RGB888;
        for (const int scale : { 1, 90, 100, 300 }) {
            QTest::addRow("png, top band, %d %%", scale) << "noise.png" << false << 0 << 120 << scale << same << rgb << false;
            QTest::addRow("jpg, bottom band, %d %%", scale) << "noise.jpg" << false << 333 << 481 << scale << same << rgb << false;
            QTest::addRow("png, whole picture, %d %%", scale) << "noise.png" << false << 0 << 481 << scale << same << rgb << false;
        }
        QTest::newRow("png, bottom band") << "noise.png" << false << 400 << 481 << 90 << same << rgb << false;
        QTest::newRow("jpg, top band") << "noise.jpg" << false << 0 << 57 << 90 << same << rgb << false;
        QTest::newRow("jpg, whole picture") << "noise.jpg" << false << 0 << 481 << 300 << same << rgb << false;
        QTest::newRow("jpg 4:4:4, middle band") << "noise444.jpg" << false << 100 << 300 << 90 << same << rgb << false;
        QTest::newRow("png to jpg") << "noise.png" << false << 100 << 300 << 90 << "jpg" << rgb << false;
        QTest::newRow("jpg to png") << "noise.jpg" << false << 100 << 300 << 90 << "png" << rgb << false;
        QTest::newRow("png with profile and EXIF") << "meta.png" << true << 100 << 300 << 90 << same << rgb << false;
        QTest::newRow("jpg with profile and EXIF") << "meta.jpg" << true << 100 << 300 << 300 << same << rgb << false;
        // Every layout the readers give, through each kernel of the band engine.
        const int grey8 = QImage::Format_Grayscale8;
        const int grey16 = QImage::Format_Grayscale16;
        const int rgb16 = QImage::Format_RGBX64;
        const int rgba8 = QImage::Format_ARGB32;
        const int greyAlpha8 = QImage::Format_RGBA8888;
        const int rgba16 = QImage::Format_RGBA64;
        for (const int scale : { 1, 90, 100, 300 }) {
            QTest::addRow("png of 16-bit RGB, %d %%", scale) << "rgb16.png" << false << 100 << 300 << scale << same << rgb16 << false;
            QTest::addRow("png of grey with alpha, %d %%", scale) << "greyalpha8.png" << false << 100 << 300 << scale << same << greyAlpha8 << true;
            QTest::addRow("png of 8-bit RGBA to jpg, %d %%", scale) << "rgba8.png" << false << 100 << 300 << scale << "jpg" << rgba8 << false;
        }
        QTest::newRow("png of 8-bit grey, top band") << "grey8.png" << false << 0 << 120 << 90 << same << grey8 << false;
        QTest::newRow("png of 16-bit grey, bottom band") << "grey16.png" << false << 400 << 481 << 300 << same << grey16 << false;
        QTest::newRow("png of 16-bit grey with alpha") << "greyalpha16.png" << false << 100 << 300 << 90 << same << rgba16 << true;
        QTest::newRow("png of 16-bit RGB, whole picture") << "rgb16.png" << false << 0 << 481 << 90 << same << rgb16 << false;
        QTest::newRow("png of 16-bit RGB to jpg") << "rgb16.png" << false << 100 << 300 << 90 << "jpg" << rgb16 << false;
        QTest::newRow("png of 16-bit RGBA to jpg") << "rgba16.png" << false << 100 << 300 << 300 << "jpg" << rgba16 << false;
        QTest::newRow("png of grey with alpha to jpg") << "greyalpha8.png" << false << 0 << 481 << 90 << "jpg" << greyAlpha8 << true;
        QTest::newRow("png of 16-bit RGB with profile and EXIF") << "meta16.png" << true << 100 << 300 << 90 << same << rgb16 << false;
        QTest::newRow("grey jpg to png") << "grey8.jpg" << false << 100 << 300 << 90 << "png" << grey8 << false;
    }

    void streamedFileIsTheWholePictureFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, metadata);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, scale);
        QFETCH(QString, format);
        QFETCH(int, layout);
        QFETCH(bool, greyColour);
        const QImage image = layout == QImage::Format_RGB888 ? noisePicture(641, 481, 3)
                                                             : layoutPicture(641, 481, QImage::Format(layout), greyColour);
        const QString picture = writePicture(name, image, metadata,
            name.contains(QLatin1String("444")) ? Platform::TJpegSubsampling::S444 : Platform::TJpegSubsampling::Unknown);
        QVERIFY(!picture.isEmpty());

        const QString folder = path(QStringLiteral("out-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(QDir().mkpath(folder));
        const Quorrel::BatchOptions options = optionsFor(top, bottom, scale, folder, format);
        Quorrel::OutputClaims claims;
        int lastPercent = -1;
        const Quorrel::StreamedPicture streamed
            = Quorrel::StreamPicture(options, picture, claims, [&](int percent) { lastPercent = percent; });
        QVERIFY2(streamed.verdict == Quorrel::StreamedPicture::Written,
            qPrintable(streamed.outcome.error + streamed.whyNot));
        QCOMPARE(lastPercent, 100);

        QString error;
        QString note;
        const QString whole = wholePictureResult(options, picture, error, note);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(streamed.outcome.note, note);
        const QByteArray expected = readBytes(whole);
        const QByteArray got = readBytes(streamed.outcome.result);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        if (metadata) {
            const Platform::TReadPicture again = Platform::ReadPicture(streamed.outcome.result);
            QVERIFY(again.info.exif.contains("Cam"));
            QVERIFY(!again.info.icc.isEmpty());
        }
    }

    // Pictures the streaming path must not take: it leaves them to the whole picture, which
    // then writes them as before.
    void picturesThatCannotStreamAreLeftWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("progressive JPEG") << "progressive.jpg" << "progressive";
        QTest::newRow("EXIF orientation") << "turned.jpg" << "orientation";
        QTest::newRow("PNG named as JPEG") << "png-named.jpg" << "named as such";
        QTest::newRow("BMP") << "plain.bmp" << "PNG and JPEG";
        // Colour with alpha is written grey with alpha when every pixel is grey, which the
        // stream cannot know before the last row.
        QTest::newRow("PNG of RGBA") << "alpha.png" << "all grey";
        QTest::newRow("PNG of 16-bit RGBA") << "deep.png" << "all grey";
        // The JPEG row writer takes RGB rows.
        QTest::newRow("grey JPEG") << "grey.jpg" << "JPEG files of RGB";
    }
    void picturesThatCannotStreamAreLeftWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        const QString picture = path(name);
        const QImage image = noisePicture(200, 150, 9);
        if (name == QLatin1String("progressive.jpg")) {
            QImageWriter writer(picture, "jpeg");
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(image));
        } else if (name == QLatin1String("turned.jpg")) {
            // The one entry made an orientation (a short, 6: turned a quarter) instead of the
            // make, in an APP1 segment right after the start of the JPEG.
            QByteArray exif = exifBlock();
            exif.replace(10, 12, QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12));
            const QByteArray payload = QByteArray("Exif\0\0", 6) + exif;
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "jpeg"));
            QByteArray segment("\xFF\xE1", 2);
            segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
            jpeg.insert(2, segment + payload);
            QVERIFY(writeBytes(picture, jpeg));
        } else if (name == QLatin1String("png-named.jpg")) {
            QVERIFY(image.save(picture, "png"));
        } else if (name == QLatin1String("alpha.png")) {
            QVERIFY(noisePicture(200, 150, 9, QImage::Format_ARGB32).save(picture));
        } else if (name == QLatin1String("deep.png")) {
            QVERIFY(Platform::WritePicture(noisePicture(200, 150, 9, QImage::Format_RGBA64), picture, {}).succeeded());
        } else if (name == QLatin1String("grey.jpg")) {
            QVERIFY(noisePicture(200, 150, 9, QImage::Format_Grayscale8).save(picture));
        } else {
            QVERIFY(image.save(picture, "bmp"));
        }
        const QString folder = path(QStringLiteral("left-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(QDir().mkpath(folder));
        Quorrel::OutputClaims claims;
        const Quorrel::StreamedPicture streamed
            = Quorrel::StreamPicture(optionsFor(20, 100, 90, folder, QString()), picture, claims, {});
        QCOMPARE(int(streamed.verdict), int(Quorrel::StreamedPicture::WholePicture));
        QVERIFY2(streamed.whyNot.contains(why, Qt::CaseInsensitive), qPrintable(streamed.whyNot));
        QVERIFY(QDir(folder).isEmpty());
    }

    // A stream that breaks off, or a target that must not be replaced, leaves the folder as it
    // was: no half-written result, nothing beside it.
    void failedStreamLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("PNG cut short") << "cut" << "cannot read it: The PNG data is cut short";
        QTest::newRow("result exists") << "exists" << "--overwrite replaces it";
    }
    void failedStreamLeavesTheTargetAsItWas()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString folder = path(QStringLiteral("failed-%1").arg(kind));
        QVERIFY(QDir().mkpath(folder));
        const QString picture = path(QStringLiteral("%1.png").arg(kind));
        QByteArray png = pngBytes(noisePicture(400, 300, 4));
        if (kind == QLatin1String("cut"))
            png.truncate(png.size() * 2 / 3);
        QVERIFY(writeBytes(picture, png));
        const QString target = folder + QStringLiteral("/%1.png").arg(kind);
        const QByteArray before("not to be replaced");
        if (kind == QLatin1String("exists"))
            QVERIFY(writeBytes(target, before));
        Quorrel::OutputClaims claims;
        const Quorrel::StreamedPicture streamed
            = Quorrel::StreamPicture(optionsFor(20, 100, 90, folder, QString()), picture, claims, {});
        QCOMPARE(int(streamed.verdict), int(Quorrel::StreamedPicture::Failed));
        QVERIFY2(streamed.outcome.error.contains(message), qPrintable(streamed.outcome.error));
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (kind == QLatin1String("exists")) {
            QCOMPARE(left, QStringList { QStringLiteral("exists.png") });
            QCOMPARE(readBytes(target), before);
        } else {
            QCOMPARE(left, QStringList());
        }
    }

    // The real program with a decode budget far below the pictures: the one it can stream is
    // written as with the whole budget, the one it cannot is refused, naming the file and why.
    void overTheBudget()
    {
        QImage gradient(1000, 1000, QImage::Format_RGB888);
        for (int y = 0; y < gradient.height(); ++y)
            for (int x = 0; x < gradient.width(); ++x)
                gradient.setPixel(x, y, qRgb(x / 4, y / 4, (x + y) / 8));
        const QString streamable = writePicture(QStringLiteral("large.png"), gradient, false);
        QVERIFY(!streamable.isEmpty());
        const QString progressive = path(QStringLiteral("large-progressive.jpg"));
        QImageWriter writer(progressive, "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(gradient));
        QVERIFY(QFileInfo(streamable).size() < 1024 * 1024 && QFileInfo(progressive).size() < 1024 * 1024);

        const QString folder = path(QStringLiteral("budget"));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORREL_DECODE_BUDGET_MIB"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(m_dir.path());
        program.start(QStringLiteral(QUORREL_EXE),
            { QStringLiteral("--band"), QStringLiteral("100:900"), QStringLiteral("--scale"), QStringLiteral("90"),
                QStringLiteral("--output"), QStringLiteral("budget/"), QStringLiteral("large.png"),
                QStringLiteral("large-progressive.jpg") });
        QVERIFY(program.waitForFinished(60000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("large-progressive.jpg: cannot read it: The picture claims 1000 x 1000 "
                                             "pixels, more than the 1 MiB a picture may take. It cannot be streamed "
                                             "instead: A progressive JPEG is decoded as a whole")),
            qPrintable(err));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/large-progressive.jpg")));

        QString error;
        QString note;
        const QString whole
            = wholePictureResult(optionsFor(100, 900, 90, folder, QString()), streamable, error, note);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readBytes(folder + QStringLiteral("/large.png")), readBytes(whole));
    }
};

QTEST_GUILESS_MAIN(TestBatchStream)
#include "tst_batchstream.moc"
