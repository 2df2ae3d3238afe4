// SPDX-License-Identifier: MIT
// The batch mode of the real program, with no display at all, on a folder of real pictures of
// several formats and some broken files: every good picture's result is the band engine's,
// every bad one is reported with a non-zero exit status while the others are still done, and
// no file that exists is written over unless asked.
#include "BandStretch.h"
#include "CodecFormats.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "IEBitmap.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// A picture whose every row differs, so that a band in the wrong place shows.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((y * 7) % 256, (x * 5 + y) % 256, (x * y) % 256));
    return image;
}

QImage decodeFile(const QString& path, int* fileType = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Platform::TDecoded decoded = Platform::DecodePicture(&file, Platform::ioUnknown);
    if (fileType)
        *fileType = decoded.fileType;
    return Platform::TIEBitmap(std::move(decoded.image)).Image().convertToFormat(QImage::Format_RGB888);
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestBatchRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The program as a terminal user starts it, but with no display: no DISPLAY, no Wayland,
    // and a platform asked for that would need one.
    Run quorrel(const QStringList& arguments, const QString& folder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.isEmpty() ? m_dir.path() : folder);
        process.start(QStringLiteral(QUORREL_EXE), arguments);
        Run run;
        if (!process.waitForFinished(120000))
            return run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // What the window shows for the band [top, bottom) at scale: the band engine's result.
    static QImage expected(const QString& source, int top, int bottom, int scale)
    {
        Quorrel::BandStretcher stretcher;
        Quorrel::BandStretcher::Preview preview;
        if (!stretcher.stretch(decodeFile(source), top, bottom, scale, preview))
            return {};
        return preview.result;
    }

    // The result of a lossy format is the engine's result through the same writer.
    QImage expectedAsWritten(const QString& source, int top, int bottom, int scale, int fileType)
    {
        const QImage result = expected(source, top, bottom, scale);
        const QString reference = path(
            QStringLiteral("reference.%1").arg(Platform::CodecOfFileType(fileType)->extensions.first()));
        Platform::EncodePicture(result, reference, fileType);
        const QImage written = decodeFile(reference);
        QFile::remove(reference);
        return written;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("pics/inner")));
        const QImage picture = pattern(64, 80);
        for (const char* name : { "a.png", "b.jpg", "c.bmp", "d.tif", "e.webp", "f.ppm", "g.gif" }) {
            const QString file = path(QStringLiteral("pics/") + QLatin1String(name));
            Platform::EncodePicture(
                picture, file, Platform::CodecOfExtension(Platform::ExtensionOf(file))->fileType);
        }
        // Broken ones: cut short, empty, text with a picture's name, and a folder.
        QFile png(path(QStringLiteral("pics/a.png")));
        QVERIFY(png.open(QIODevice::ReadOnly));
        writeBytes(path(QStringLiteral("pics/cut.png")), png.read(png.size() / 2));
        QFile tif(path(QStringLiteral("pics/d.tif")));
        QVERIFY(tif.open(QIODevice::ReadOnly));
        writeBytes(path(QStringLiteral("pics/cut.tif")), tif.read(tif.size() / 2));
        writeBytes(path(QStringLiteral("pics/empty.jpg")), {});
        writeBytes(path(QStringLiteral("pics/notes.webp")), "these are not pixels\n");
    }

    void stretchesAFolderAndReportsTheBroken_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("png") << "a.png" << true;
        QTest::newRow("jpg") << "b.jpg" << false;
        QTest::newRow("bmp") << "c.bmp" << true;
        QTest::newRow("tif") << "d.tif" << true;
        QTest::newRow("webp") << "e.webp" << false;
        QTest::newRow("ppm") << "f.ppm" << true;
        QTest::newRow("gif") << "g.gif" << false;
    }

    void stretchesAFolderAndReportsTheBroken()
    {
        static Run run;
        static bool ran = false;
        const QStringList good { "a.png", "b.jpg", "c.bmp", "d.tif", "e.webp", "f.ppm", "g.gif" };
        const QStringList bad { "cut.png", "cut.tif", "empty.jpg", "notes.webp", "inner", "missing.png" };
        if (!ran) {
            QStringList arguments { "--band", "20:50", "--scale", "150", "--jobs", "3" };
            for (const QString& name : good + bad)
                arguments.append(QStringLiteral("pics/") + name);
            run = quorrel(arguments);
            ran = true;
            QCOMPARE(run.status, 1);
            for (const QString& name : bad)
                QVERIFY2(
                    run.err.contains(QStringLiteral("quorrel: pics/%1: ").arg(name)), qPrintable(run.err));
            QVERIFY2(
                run.err.contains(QStringLiteral("7 of 13 pictures written, 6 failed")), qPrintable(run.err));
            // Each failure is told once, in the run's own words: no reader's own lines between.
            for (const QString& line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                QVERIFY2(line.startsWith(QLatin1String("quorrel: pics/")) || line.contains(QLatin1String(" pictures written")),
                    qPrintable(line));
            QVERIFY(!QFile::exists(path(QStringLiteral("pics/cut-stretched.png"))));
        }
        QFETCH(QString, picture);
        QFETCH(bool, lossless);
        const QString source = path(QStringLiteral("pics/") + picture);
        const QString base = picture.section(QLatin1Char('.'), 0, 0);
        const QString ext = picture.section(QLatin1Char('.'), 1);
        const QString result = QStringLiteral("pics/%1-stretched.%2").arg(base, ext);
        QVERIFY2(run.out.contains(QStringLiteral("pics/%1 -> %2").arg(picture, result)), qPrintable(run.out));
        int fileType = 0;
        const QImage written = decodeFile(path(result), &fileType);
        QCOMPARE(written.size(), QSize(64, 80 + 15)); // 30 rows at 150 percent: 45
        QCOMPARE(fileType, Platform::CodecOfExtension(ext)->fileType);
        const QImage want
            = lossless ? expected(source, 20, 50, 150) : expectedAsWritten(source, 20, 50, 150, fileType);
        if (written != want) {
            written.save(path(base + QStringLiteral("-actual.png")));
            QFAIL(qPrintable(QStringLiteral("differs from the band engine; written to %1")
                                 .arg(path(base + "-actual.png"))));
        }
    }

    void percentagesAreRowsOfTheHeight()
    {
        QTemporaryDir out;
        const Run run
            = quorrel({ "--band", "25%:62.5%", "--scale", "50", "--output", out.path(), "pics/a.png" });
        QCOMPARE(run.status, 0);
        // 80 rows: rows 20 to 50, 30 rows at 50 percent are 15.
        QCOMPARE(decodeFile(out.filePath(QStringLiteral("a.png"))),
            expected(path(QStringLiteral("pics/a.png")), 20, 50, 50));
    }

    void neverWritesOverAFileUnasked()
    {
        QTemporaryDir out;
        const QString taken = out.filePath(QStringLiteral("a.png"));
        writeBytes(taken, "keep me");
        const QByteArray before = digest(taken);
        Run run = quorrel(
            { "--band", "1:10", "--scale", "50", "--output", out.path() + "/", "pics/a.png", "pics/c.bmp" });
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("--overwrite")), qPrintable(run.err));
        QCOMPARE(digest(taken), before);
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("c.bmp")))); // the other was still done

        run = quorrel(
            { "--band", "1:10", "--scale", "50", "--output", out.path(), "--overwrite", "pics/a.png" });
        QCOMPARE(run.status, 0);
        QCOMPARE(decodeFile(taken).height(), 80 - 9 + 4); // 9 rows at 50 percent: 4 (half to even)
    }

    void keepsThePictureItself()
    {
        // An output folder that is the pictures' own would write each over itself.
        const QString picture = path(QStringLiteral("pics/f.ppm"));
        const QByteArray before = digest(picture);
        const Run run = quorrel(
            { "--band", "1:10", "--scale", "200", "--output", path(QStringLiteral("pics")), picture });
        QCOMPARE(run.status, 1);
        QCOMPARE(digest(picture), before);
    }

    void twoPicturesNeverShareAResult()
    {
        QTemporaryDir out;
        QVERIFY(QFile::copy(path(QStringLiteral("pics/a.png")), path(QStringLiteral("pics/inner/a.png"))));
        const Run run = quorrel({ "--band", "1:10", "--scale", "200", "--jobs", "1", "--output", out.path(),
            "pics/a.png", "pics/inner/a.png" });
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("pics/inner/a.png: another picture of this run")),
            qPrintable(run.err));
        QCOMPARE(decodeFile(out.filePath(QStringLiteral("a.png"))).height(), 89);
    }

    void oneOutputFileInAnotherFormat()
    {
        QTemporaryDir out;
        const QString result = out.filePath(QStringLiteral("tower result.png"));
        const Run run = quorrel({ "--band=0:80", "--scale=25", "--output", result, "pics/b.jpg" });
        QCOMPARE(run.status, 0);
        int fileType = 0;
        QCOMPARE(decodeFile(result, &fileType), expected(path(QStringLiteral("pics/b.jpg")), 0, 80, 25));
        QCOMPARE(fileType, int(Platform::ioPNG));
    }

    void aBandOutsideThePictureFails()
    {
        const Run run = quorrel({ "--band", "70:90", "--scale", "50", "pics/a.png" });
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("does not fit its 80 rows")), qPrintable(run.err));
    }

    void badOptionsDoNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("scale out of range") << QStringList { "--band", "1:2", "--scale", "0", "pics/a.png" };
        QTest::newRow("unknown switch")
            << QStringList { "--band", "1:2", "--scale", "5", "--fast", "pics/a.png" };
        QTest::newRow("no picture") << QStringList { "--band", "1:2", "--scale", "5" };
        QTest::newRow("several into one file") << QStringList { "--band", "1:2", "--scale", "5", "--output",
            "pics/a.png", "pics/b.jpg", "pics/c.bmp" };
    }

    void badOptionsDoNothing()
    {
        QFETCH(QStringList, arguments);
        const QStringList before = QDir(path(QStringLiteral("pics"))).entryList(QDir::Files);
        const Run run = quorrel(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("quorrel --help")), qPrintable(run.err));
        QCOMPARE(QDir(path(QStringLiteral("pics"))).entryList(QDir::Files), before);
    }

    void helpAndVersion()
    {
        Run run = quorrel({ "--help" });
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Usage: quorrel")));
        QVERIFY(run.out.contains(QStringLiteral("--band TOP:BOTTOM")));
        run = quorrel({ "--version" });
        QCOMPARE(run.status, 0);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Quorrel \\d+\\.\\d+\\.\\d+\n$")).match(run.out).hasMatch(),
            qPrintable(run.out));
    }
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
