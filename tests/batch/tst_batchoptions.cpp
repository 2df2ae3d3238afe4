// SPDX-License-Identifier: MIT
// The batch mode's options: the grammar's ways of writing switches and values, pictures taken
// as the shell gave them, the band's edges in rows and percentages, and the names and formats
// of the results.
#include "BatchNames.h"
#include "BatchOptions.h"
#include "CodecFormats.h"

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
            << "<out>"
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
