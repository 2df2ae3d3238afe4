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
#include <QJsonDocument>
#include <QJsonObject>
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

// The lines of a --report json run's standard output as objects; empty when any line is not
// one, so that a stray line shows.
QList<QJsonObject> reports(const QString& out)
{
    QList<QJsonObject> objects;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        objects.append(document.object());
    }
    return objects;
}

// The names in folder with the SHA-256 of each file: two runs that wrote alike compare equal.
QMap<QString, QByteArray> digests(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files.insert(name, digest(QDir(folder).filePath(name)));
    return files;
}

} // namespace

class TestBatchRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The program as a terminal user starts it, but with no display: no DISPLAY, no Wayland,
    // and a platform asked for that would need one.
    static QProcessEnvironment noDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // program (the real one by default) with arguments in the test's folder, input on its
    // standard input.
    Run quorrel(const QStringList& arguments, const QByteArray& input = QByteArray(),
        const QProcessEnvironment& env = noDisplay(), const QString& program = QStringLiteral(QUORREL_EXE))
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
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
        // As cp does: a new folder for several results is asked for with a trailing "/".
        QTest::newRow("several into a new name") << QStringList { "--band", "1:2", "--scale", "5", "--output",
            "pics/one.png", "pics/b.jpg", "pics/c.bmp" };
        QTest::newRow("several listed into a new name")
            << QStringList { "--band", "1:2", "--scale", "5", "--output", "pics/one.png", "--files-from", "listed" };
        QTest::newRow("a list that is missing")
            << QStringList { "--band", "1:2", "--scale", "5", "--files-from", "pics/no list" };
        QTest::newRow("a list that is a folder")
            << QStringList { "--band", "1:2", "--scale", "5", "--files-from", "pics" };
    }

    void badOptionsDoNothing()
    {
        QFETCH(QStringList, arguments);
        writeBytes(path(QStringLiteral("listed")), "pics/a.png\npics/b.jpg\n");
        const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot;
        const QStringList before = QDir(path(QStringLiteral("pics"))).entryList(everything);
        const Run run = quorrel(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("quorrel --help")), qPrintable(run.err));
        QCOMPARE(QDir(path(QStringLiteral("pics"))).entryList(everything), before);
    }

    void takesPicturesFromAList_data()
    {
        QTest::addColumn<QString>("from"); // "-": the standard input, else a list file
        QTest::addColumn<bool>("nul");
        QTest::newRow("a list file") << "list" << false;
        QTest::newRow("standard input") << "-" << false;
        QTest::newRow("standard input, NUL-separated") << "-" << true;
    }

    void takesPicturesFromAList()
    {
        QFETCH(QString, from);
        QFETCH(bool, nul);
        QTemporaryDir dir;
        // Blanks and, where NUL ends the names, even a line end stay in a name.
        const QString odd = dir.filePath(nul ? QStringLiteral("odd\nname.png") : QStringLiteral(" odd name.png"));
        const QString other = dir.filePath(QStringLiteral("b.bmp"));
        QVERIFY(QFile::copy(path(QStringLiteral("pics/a.png")), odd));
        QVERIFY(QFile::copy(path(QStringLiteral("pics/c.bmp")), other));
        const char end = nul ? '\0' : '\n';
        const QByteArray list = QFile::encodeName(odd) + end + QFile::encodeName(other) + end;
        QStringList arguments { "--band", "20:50", "--scale", "150", "--report", "json", "--output",
            dir.filePath(QStringLiteral("out/")), "--files-from", from };
        if (nul)
            arguments.append(QStringLiteral("-0"));
        if (from != QLatin1String("-"))
            writeBytes(dir.filePath(from), list);
        const Run run = from == QLatin1String("-") ? quorrel(arguments, list)
                                                   : quorrel(arguments.replaceInStrings(QRegularExpression("^list$"), dir.filePath(from)));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QList<QJsonObject> lines = reports(run.out);
        QCOMPARE(lines.size(), 2);
        QStringList inputs;
        for (const QJsonObject& line : lines) {
            inputs.append(line[QStringLiteral("input")].toString());
            QCOMPARE(line[QStringLiteral("status")].toString(), QStringLiteral("written"));
            const QString output = line[QStringLiteral("output")].toString();
            QCOMPARE(decodeFile(output), expected(path(QStringLiteral("pics/a.png")), 20, 50, 150));
        }
        QStringList want { odd, other };
        want.sort();
        inputs.sort();
        QCOMPARE(inputs, want);
    }

    void reportsEachPictureAsJson()
    {
        QTemporaryDir out;
        const Run run = quorrel({ "--band", "20:50", "--scale", "150", "--report=json", "--output", out.path(),
            "pics/a.png", "pics/missing.png", "pics/cut.png" });
        QCOMPARE(run.status, 1);
        // The standard output holds nothing but the three objects; the people's lines go to stderr.
        const QList<QJsonObject> lines = reports(run.out);
        QCOMPARE(lines.size(), 3);
        QMap<QString, QJsonObject> byInput;
        for (const QJsonObject& line : lines) {
            QCOMPARE(line.keys(), QStringList({ "input", "message", "milliseconds", "output", "status" }));
            QVERIFY(line[QStringLiteral("milliseconds")].isDouble());
            QVERIFY(line[QStringLiteral("milliseconds")].toDouble() >= 0);
            byInput.insert(line[QStringLiteral("input")].toString(), line);
        }
        const QJsonObject written = byInput.value(QStringLiteral("pics/a.png"));
        QCOMPARE(written[QStringLiteral("status")].toString(), QStringLiteral("written"));
        QCOMPARE(written[QStringLiteral("output")].toString(), out.filePath(QStringLiteral("a.png")));
        QCOMPARE(written[QStringLiteral("message")].toString(), QString());
        for (const char* name : { "pics/missing.png", "pics/cut.png" }) {
            const QJsonObject failed = byInput.value(QLatin1String(name));
            QCOMPARE(failed[QStringLiteral("status")].toString(), QStringLiteral("failed"));
            QVERIFY(failed[QStringLiteral("output")].isNull());
            const QString message = failed[QStringLiteral("message")].toString();
            QVERIFY(!message.isEmpty());
            QVERIFY2(run.err.contains(QStringLiteral("quorrel: %1: %2").arg(QLatin1String(name), message)),
                qPrintable(run.err));
        }
        QVERIFY2(run.err.contains(QStringLiteral("pics/a.png -> ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("1 of 3 pictures written, 2 failed")), qPrintable(run.err));
    }

    void shardsOfAListDoEveryPictureOnce()
    {
        QTemporaryDir out;
        const QStringList pictures { "pics/g.gif", "pics/a.png", "pics/f.ppm", "pics/c.bmp", "pics/e.webp" };
        writeBytes(path(QStringLiteral("all")), pictures.join(QLatin1Char('\n')).toUtf8());
        QStringList done;
        constexpr int shards = 3;
        for (int shard = 1; shard <= shards; ++shard) {
            const Run run = quorrel({ "--band", "1:10", "--scale", "50", "--report", "json", "--files-from", "all",
                "--output", out.path(), QStringLiteral("--shard=%1/%2").arg(shard).arg(shards) });
            QVERIFY2(run.status == 0, qPrintable(run.err));
            const QList<QJsonObject> lines = reports(run.out);
            QVERIFY(lines.size() >= 1 && lines.size() <= 2); // 5 pictures in 3 shares
            for (const QJsonObject& line : lines)
                done.append(line[QStringLiteral("input")].toString());
        }
        QStringList sorted = pictures;
        sorted.sort();
        done.sort();
        QCOMPARE(done, sorted);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), pictures.size());
    }

    void gnuParallelWritesWhatOneRunWrites()
    {
        QTemporaryDir plain;
        QTemporaryDir spread;
        const QStringList pictures { "pics/a.png", "pics/b.jpg", "pics/c.bmp", "pics/d.tif", "pics/e.webp",
            "pics/f.ppm", "pics/g.gif" };
        const QStringList options { "--band", "20:50", "--scale", "150" };
        Run run = quorrel(options + QStringList { "--output", plain.path() } + pictures);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // One process a picture, three at a time, all into one folder made by whichever comes first.
        run = quorrel(QStringList { "--will-cite", "-j", "3", "--halt", "now,fail=1", QStringLiteral(QUORREL_EXE) }
                + options + QStringList { "--output", spread.filePath(QStringLiteral("out/")), "{}", ":::" }
                + pictures,
            QByteArray(), noDisplay(), QStringLiteral("parallel"));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(digests(spread.filePath(QStringLiteral("out"))), digests(plain.path()));
        QCOMPARE(digests(plain.path()).size(), pictures.size());
    }

    void noSessionNoWarning()
    {
        // cron and sudo start programs without XDG_RUNTIME_DIR.
        QProcessEnvironment env = noDisplay();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QTemporaryDir out;
        Run run = quorrel({ "--band", "1:10", "--scale", "50", "--output", out.path(), "pics/a.png" }, {}, env);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QStringLiteral("1 of 1 pictures written\n"));
        run = quorrel({ "--version" }, {}, env);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
    }

    void helpAndVersion()
    {
        Run run = quorrel({ "--help" });
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Usage: quorrel")));
        for (const char* option : { "--band TOP:BOTTOM", "--files-from FILE", "-0 ", "--report json", "--shard K/N" })
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        run = quorrel({ "--version" });
        QCOMPARE(run.status, 0);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Quorrel \\d+\\.\\d+\\.\\d+\n$")).match(run.out).hasMatch(),
            qPrintable(run.out));
    }
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
