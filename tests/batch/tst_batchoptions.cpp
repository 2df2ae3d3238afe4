// SPDX-License-Identifier: MIT
// The batch mode's options: the grammar's ways of writing switches and values, pictures taken
// as the shell gave them, the band's edges in rows and percentages, and the names and formats
// of the results.
#include "BatchList.h"
#include "BatchNames.h"
#include "BatchOptions.h"
#include "CodecFormats.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Quorrel::BatchOptions;

class TestBatchOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("band"); // "top:bottom" of a 200-row picture
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QStringList>("pictures");

        const QStringList one { QStringLiteral("a.png") };
        QTest::newRow("values as next arguments")
            << QStringList { "--band", "10:20", "--scale", "150", "a.png" } << "10:20" << 150 << ""
            << "" << false << one;
        QTest::newRow("values after = and :")
            << QStringList { "--band=10:20", "--scale:90", "a.png" } << "10:20" << 90 << ""
            << "" << false << one;
        QTest::newRow("one dash, any case")
            << QStringList { "-BAND", "0:200", "-Scale=300", "-OverWrite", "a.png" } << "0:200" << 300 << ""
            << "" << true << one;
        QTest::newRow("percentages") << QStringList { "--band", "25%:60%", "--scale", "50", "a.png" }
                                     << "50:120" << 50 << ""
                                     << "" << false << one;
        QTest::newRow("rows and a percentage")
            << QStringList { "--band", "10:12.5%", "--scale", "50", "a.png" } << "10:25" << 50 << ""
            << "" << false << one;
        QTest::newRow("blanks in values and names")
            << QStringList { "--output", "my out/", "--band", "1:2", "--scale", "5", "my picture.png" }
            << "1:2" << 5 << "my out/"
            << "" << false << QStringList { "my picture.png" };
        QTest::newRow("a name with double quotes and a colon")
            << QStringList { "--band", "1:2", "--scale", "5", "say \"hi\":now.png" } << "1:2" << 5 << ""
            << "" << false << QStringList { "say \"hi\":now.png" };
        QTest::newRow("-- ends the switches")
            << QStringList { "--band", "1:2", "--scale", "5", "--", "-x.png", "--scale" } << "1:2" << 5 << ""
            << "" << false << QStringList { "-x.png", "--scale" };
        QTest::newRow("a later switch wins")
            << QStringList { "--scale", "5", "--band", "1:2", "--scale", "7", "--format", ".JPG", "a.png" }
            << "1:2" << 7 << ""
            << "JPG" << false << one;
        QTest::newRow("a diagnostic switch with its value")
            << QStringList { "--debuglevel", "3", "--band", "1:2", "--scale", "5", "a.png" } << "1:2" << 5
            << ""
            << "" << false << one;
        QTest::newRow("switched off")
            << QStringList { "--band", "1:2", "--scale", "5", "--overwrite-", "a.png" } << "1:2" << 5 << ""
            << "" << false << one;
        QTest::newRow("pictures between switches")
            << QStringList { "b.jpg", "--band", "1:2", "c.tif", "--scale", "5", "a.png" } << "1:2" << 5 << ""
            << "" << false << QStringList { "b.jpg", "c.tif", "a.png" };
    }

    void readsSwitches()
    {
        QFETCH(QStringList, arguments);
        QString error;
        const std::optional<BatchOptions> options = Quorrel::ReadBatchOptions(arguments, error);
        QVERIFY2(options, qPrintable(error));
        QFETCH(QString, band);
        QCOMPARE(QStringLiteral("%1:%2").arg(options->top.row(200)).arg(options->bottom.row(200)), band);
        QFETCH(int, scale);
        QCOMPARE(options->scale, scale);
        QFETCH(QString, output);
        QCOMPARE(options->output, output);
        QFETCH(QString, format);
        QCOMPARE(options->format, format);
        QFETCH(bool, overwrite);
        QCOMPARE(options->overwrite, overwrite);
        QFETCH(QStringList, pictures);
        QCOMPARE(options->pictures, pictures);
        QVERIFY(options->jobs >= 1);
    }

    void readsPipelineSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("filesFrom");
        QTest::addColumn<bool>("nul");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("shard"); // "K/N", empty: no shard
        QTest::addColumn<QStringList>("pictures");

        const QStringList none;
        QTest::newRow("a list file") << QStringList { "--band", "1:2", "--scale", "5", "--files-from", "list" }
                                     << "list" << false << false << "" << none;
        QTest::newRow("standard input, NUL names, after =")
            << QStringList { "--band", "1:2", "--scale", "5", "--files-from=-", "-0" } << "-" << true << false
            << "" << none;
        QTest::newRow("one dash, any case, with pictures")
            << QStringList { "a.png", "-Files-From:my list", "--band", "1:2", "--scale", "5" } << "my list"
            << false << false << "" << QStringList { "a.png" };
        QTest::newRow("json report") << QStringList { "--band", "1:2", "--scale", "5", "--report", "JSON", "a.png" }
                                     << "" << false << true << "" << QStringList { "a.png" };
        QTest::newRow("a shard") << QStringList { "--band", "1:2", "--scale", "5", "--shard=3/8", "a.png" } << ""
                                 << false << false << "3/8" << QStringList { "a.png" };
        QTest::newRow("-0 after -- is a picture")
            << QStringList { "--band", "1:2", "--scale", "5", "--", "-0", "--files-from" } << "" << false << false
            << "" << QStringList { "-0", "--files-from" };
    }

    void readsPipelineSwitches()
    {
        QFETCH(QStringList, arguments);
        QString error;
        const std::optional<BatchOptions> options = Quorrel::ReadBatchOptions(arguments, error);
        QVERIFY2(options, qPrintable(error));
        QFETCH(QString, filesFrom);
        QCOMPARE(options->filesFrom, filesFrom);
        QFETCH(bool, nul);
        QCOMPARE(options->nulSeparated, nul);
        QFETCH(bool, json);
        QCOMPARE(options->reportJson, json);
        QFETCH(QString, shard);
        QCOMPARE(options->shards ? QStringLiteral("%1/%2").arg(options->shard).arg(options->shards) : QString(),
            shard);
        QFETCH(QStringList, pictures);
        QCOMPARE(options->pictures, pictures);
    }

    void pipelineSwitchesMakeABatchRun()
    {
        for (const char* argument : { "--files-from=list", "-0", "-FILES-FROM" }) {
            const char* const argv[] = { "quorrel", argument, nullptr };
            QVERIFY2(Quorrel::IsBatchCommandLine(2, argv), argument);
        }
    }

    void readsPictureLists_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("nul");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("lines") << QByteArray("a.png\nb c.jpg\n") << false << QStringList { "a.png", "b c.jpg" };
        QTest::newRow("no last line end, blank lines")
            << QByteArray("\na.png\n\n  x.png") << false << QStringList { "a.png", "  x.png" };
        QTest::newRow("NUL ends keep line ends in names")
            << QByteArray("odd\nname.png\0b.png\0", 19) << true << QStringList { "odd\nname.png", "b.png" };
        QTest::newRow("CR LF line ends") << QByteArray("a.png\r\nb.png\r\n") << false << QStringList { "a.png", "b.png" };
        QTest::newRow("a CR stays in NUL-ended names")
            << QByteArray("a.png\r\0", 7) << true << QStringList { "a.png\r" };
        QTest::newRow("UTF-8 names") << QByteArray("F\xc3\xa4hre.png\n") << false << QStringList { "F\u00e4hre.png" };
        QTest::newRow("empty") << QByteArray() << true << QStringList();
    }

    void readsPictureLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, nul);
        QBuffer buffer(&list);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QTEST(Quorrel::ReadPictureList(buffer, nul), "names");
    }

    void sharesCoverTheListOnce_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("shards");
        for (const int pictures : { 0, 1, 7, 10, 64 })
            for (const int shards : { 1, 2, 3, 8, 11 })
                QTest::addRow("%d pictures in %d shares", pictures, shards) << pictures << shards;
    }

    void sharesCoverTheListOnce()
    {
        QFETCH(int, pictures);
        QFETCH(int, shards);
        // Given out of order, with one name twice: the shares follow the sorted list.
        QStringList list;
        for (int i = pictures - 1; i >= 0; --i)
            list.append(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (pictures > 1)
            list.append(list[1]);
        QStringList joined;
        qsizetype smallest = list.size();
        qsizetype largest = 0;
        for (int shard = 1; shard <= shards; ++shard) {
            const QStringList share = Quorrel::ShareOf(list, shard, shards);
            smallest = std::min(smallest, share.size());
            largest = std::max(largest, share.size());
            joined += share;
        }
        QStringList sorted = list;
        sorted.sort();
        QCOMPARE(joined, sorted);
        QVERIFY(largest - smallest <= 1);
    }

    void refusesNonsense_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no scale") << QStringList { "--band", "1:2", "a.png" } << "needs both";
        QTest::newRow("no band") << QStringList { "--scale", "50", "a.png" } << "needs both";
        QTest::newRow("a value missing at the end")
            << QStringList { "a.png", "--scale", "50", "--band" } << "needs a value";
        QTest::newRow("no picture") << QStringList { "--band", "1:2", "--scale", "50" } << "no picture";
        QTest::newRow("unknown switch")
            << QStringList { "--band", "1:2", "--scale", "5", "--bnad", "a.png" } << "unknown option --bnad";
        QTest::newRow("scale 0") << QStringList { "--band", "1:2", "--scale", "0", "a.png" } << "--scale";
        QTest::newRow("scale 301") << QStringList { "--band", "1:2", "--scale", "301", "a.png" } << "--scale";
        QTest::newRow("scale not a number")
            << QStringList { "--band", "1:2", "--scale", "lots", "a.png" } << "--scale";
        QTest::newRow("band without colon")
            << QStringList { "--band", "12", "--scale", "5", "a.png" } << "TOP:BOTTOM";
        QTest::newRow("band of three edges")
            << QStringList { "--band", "1:2:3", "--scale", "5", "a.png" } << "TOP:BOTTOM";
        QTest::newRow("negative row")
            << QStringList { "--band=-1:20", "--scale", "5", "a.png" } << "TOP:BOTTOM";
        QTest::newRow("percentage past 100")
            << QStringList { "--band", "10%:120%", "--scale", "5", "a.png" } << "TOP:BOTTOM";
        QTest::newRow("upside down") << QStringList { "--band", "20:10", "--scale", "5", "a.png" }
                                     << "holds no row";
        QTest::newRow("empty band") << QStringList { "--band", "30%:30%", "--scale", "5", "a.png" }
                                    << "holds no row";
        QTest::newRow("format without writer")
            << QStringList { "--band", "1:2", "--scale", "5", "--format", "avi", "a.png" } << "cannot write";
        QTest::newRow("unknown format")
            << QStringList { "--band", "1:2", "--scale", "5", "--format", "doc", "a.png" } << "cannot write";
        QTest::newRow("jobs 0") << QStringList { "--band", "1:2", "--scale", "5", "--jobs", "0", "a.png" }
                                << "--jobs";
        QTest::newRow("shard 0") << QStringList { "--band", "1:2", "--scale", "5", "--shard", "0/4", "a.png" }
                                 << "--shard wants K/N";
        QTest::newRow("shard past its count")
            << QStringList { "--band", "1:2", "--scale", "5", "--shard", "5/4", "a.png" } << "--shard wants K/N";
        QTest::newRow("shard without count")
            << QStringList { "--band", "1:2", "--scale", "5", "--shard", "2", "a.png" } << "--shard wants K/N";
        QTest::newRow("unknown report")
            << QStringList { "--band", "1:2", "--scale", "5", "--report", "xml", "a.png" } << "only json";
        QTest::newRow("-0 without a list") << QStringList { "--band", "1:2", "--scale", "5", "-0", "a.png" }
                                           << "--files-from";
        QTest::newRow("list without a name")
            << QStringList { "--band", "1:2", "--scale", "5", "a.png", "--files-from" } << "needs a value";
        QTest::newRow("quote in a value")
            << QStringList { "--band", "1:2", "--scale", "5", "--output", "a\"b", "a.png" } << "double quote";
    }

    void refusesNonsense()
    {
        QFETCH(QStringList, arguments);
        QString error;
        QVERIFY(!Quorrel::ReadBatchOptions(arguments, error));
        QFETCH(QString, reason);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void helpAndVersionNeedNothingElse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::newRow("--help") << QStringList { "--help" } << true;
        QTest::newRow("-h") << QStringList { "-h" } << true;
        QTest::newRow("--version") << QStringList { "--version" } << false;
        QTest::newRow("help among bad options") << QStringList { "--scale", "0", "--help" } << true;
    }

    void helpAndVersionNeedNothingElse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, help);
        QString error;
        const std::optional<BatchOptions> options = Quorrel::ReadBatchOptions(arguments, error);
        QVERIFY2(options, qPrintable(error));
        QCOMPARE(options->help, help);
        QCOMPARE(options->version, !help);
    }

    void namesResults_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<int>("decodedAs");
        QTest::addColumn<QString>("result"); // for the first picture; <out> is the folder "out"
        QTest::addColumn<int>("fileType");

        using namespace Platform;
        const QStringList tower { QStringLiteral("pics/Tower.JPG") };
        QTest::newRow("beside, own format")
            << ""
            << "" << tower << int(ioJPEG) << "pics/Tower-stretched.JPG" << int(ioJPEG);
        QTest::newRow("beside, other format")
            << ""
            << "webp" << tower << int(ioJPEG) << "pics/Tower-stretched.webp" << int(ioWebP);
        QTest::newRow("read-only format written as PNG")
            << ""
            << "" << QStringList { "scan.dcm" } << int(ioDICOM) << "scan-stretched.png" << int(ioPNG);
        QTest::newRow("no extension: the format read")
            << ""
            << "" << QStringList { "photo" } << int(ioJPEG) << "photo-stretched.jpg" << int(ioJPEG);
        QTest::newRow("dots in the name")
            << ""
            << "" << QStringList { "a.b.c.png" } << int(ioPNG) << "a.b.c-stretched.png" << int(ioPNG);
        QTest::newRow("into a folder keeps the name")
            << "<out>/"
            << "" << tower << int(ioJPEG) << "<out>/Tower.JPG" << int(ioJPEG);
        QTest::newRow("several pictures: a folder")
            << "<out>/"
            << "tif" << (tower + QStringList { "b.png" }) << int(ioJPEG) << "<out>/Tower.tif" << int(ioTIFF);
        QTest::newRow("one file") << "<out>/r.bmp"
                                  << "" << tower << int(ioJPEG) << "<out>/r.bmp" << int(ioBMP);
        QTest::newRow("one file, --format agreeing")
            << "<out>/r.jpeg"
            << "jpg" << tower << int(ioJPEG) << "<out>/r.jpeg" << int(ioJPEG);
        QTest::newRow("one file without extension, --format")
            << "<out>/r"
            << "png" << tower << int(ioJPEG) << "<out>/r" << int(ioPNG);
    }

    void namesResults()
    {
        QTemporaryDir dir;
        QFETCH(QString, output);
        QFETCH(QString, format);
        QFETCH(QStringList, pictures);
        QFETCH(int, decodedAs);
        QFETCH(QString, result);
        QFETCH(int, fileType);
        const QString out = dir.filePath(QStringLiteral("out"));
        BatchOptions options;
        options.output = output.replace(QLatin1String("<out>"), out);
        options.format = format;
        options.pictures = pictures;
        QCOMPARE(Quorrel::CheckOutput(options), QString());
        const Quorrel::OutputTarget target = Quorrel::OutputFor(options, pictures.first(), decodedAs);
        QCOMPARE(target.path, result.replace(QLatin1String("<out>"), out));
        QCOMPARE(target.fileType, fileType);
    }

    void refusesOutputs_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("reason");
        QTest::newRow("several into a file") << "<file>"
                                             << "" << 2 << "need a folder";
        QTest::newRow("several into a name without /") << "<out>/r.png"
                                                       << "" << 2 << "need a folder";
        QTest::newRow("no format for one file") << "<out>/r.xyz"
                                                << "" << 1 << "names no format";
        QTest::newRow("read-only extension") << "<out>/r.dcm"
                                             << "" << 1 << "names no format";
        QTest::newRow("extension and --format differ") << "<out>/r.png"
                                                       << "jpg" << 1 << "different formats";
    }

    void refusesOutputs()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("taken")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFETCH(QString, output);
        QFETCH(QString, format);
        QFETCH(int, pictures);
        QFETCH(QString, reason);
        BatchOptions options;
        options.output = output.replace(QLatin1String("<out>"), dir.filePath(QStringLiteral("out")))
                             .replace(QLatin1String("<file>"), file.fileName());
        options.format = format;
        for (int i = 0; i < pictures; ++i)
            options.pictures.append(QStringLiteral("p%1.png").arg(i));
        const QString error = Quorrel::CheckOutput(options);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestBatchOptions)
#include "tst_batchoptions.moc"
