// SPDX-License-Identifier: MIT
// The batch mode and the window's document make the same band operation of the same options:
// the picture a batch run writes is the document's result for the same rows and scale, pixel
// for pixel; and the operation the options build holds the band the way the document does.
#include "BandDocument.h"
#include "BatchOptions.h"
#include "BatchRun.h"
#include "TestPictures.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using Quorrel::BandDocument;
using Quorrel::BandOperation;

class TestBatchOperation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A picture of 60 x 80 pixels; the band as --band gives it and the rows it names there.
    void batchResultIsTheDocumentsResult_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("scale");
        QTest::newRow("rows at 90") << "10:40" << 10 << 40 << 90;
        QTest::newRow("rows at 300") << "10:40" << 10 << 40 << 300;
        QTest::newRow("rows at 1") << "10:40" << 10 << 40 << 1;
        QTest::newRow("a half rounded to even (15 rows at 90)") << "20:35" << 20 << 35 << 90;
        QTest::newRow("band at the top") << "0:12" << 0 << 12 << 150;
        QTest::newRow("band at the bottom") << "70:80" << 70 << 80 << 50;
        QTest::newRow("the whole picture") << "0:80" << 0 << 80 << 75;
        QTest::newRow("percentages") << "25%:50%" << 20 << 40 << 120;
    }
    void batchResultIsTheDocumentsResult()
    {
        QFETCH(QString, band);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, scale);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath(QStringLiteral("noise.png"));
        QVERIFY(TestPictures::noisePicture(60, 80, 7).save(picture));
        const QString written = dir.filePath(QStringLiteral("out.png"));

        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        QVERIFY(out && err);
        const int status = Quorrel::BatchMain({ QStringLiteral("--band"), band, QStringLiteral("--scale"),
                                                  QString::number(scale), QStringLiteral("--output"), written, picture },
            out, err, false);
        std::fclose(out);
        std::fclose(err);
        QCOMPARE(status, int(Quorrel::bsDone));

        BandDocument document;
        QVERIFY(document.open(picture).succeeded());
        QVERIFY(document.setBandRows(top, bottom).succeeded());
        document.setScale(scale);
        QCOMPARE(document.operation(), BandOperation(top, bottom, scale));
        const QImage expected = document.waitForResult();
        QVERIFY(!expected.isNull());
        QCOMPARE(QImage(written).convertToFormat(QImage::Format_RGB888), expected);
    }

    // The options build the operation the window would make of the same rows, or say why the
    // band does not fit the picture.
    void optionsBuildTheOperation_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top"); // -1: refused
        QTest::addColumn<int>("bottom");
        QTest::newRow("rows") << "10:40" << 80 << 10 << 40;
        QTest::newRow("percentages of this picture") << "25%:50%" << 200 << 50 << 100;
        QTest::newRow("the whole picture") << "0:100%" << 33 << 0 << 33;
        QTest::newRow("past the last row") << "10:90" << 80 << -1 << 0;
        QTest::newRow("no row left once the percentage is a row") << "10:12.5%" << 80 << -1 << 0;
    }
    void optionsBuildTheOperation()
    {
        QFETCH(QString, band);
        QFETCH(int, height);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QString error;
        const std::optional<Quorrel::BatchOptions> options = Quorrel::ReadBatchOptions(
            { QStringLiteral("--band"), band, QStringLiteral("--scale"), QStringLiteral("60"), QStringLiteral("a.png") },
            error);
        QVERIFY2(options, qPrintable(error));
        const std::optional<BandOperation> operation = Quorrel::BandOperationFor(*options, height, error);
        if (top < 0) {
            QVERIFY(!operation);
            QVERIFY2(error.contains(QString::number(height)), qPrintable(error));
            return;
        }
        QVERIFY(operation);
        QCOMPARE(*operation, BandOperation(top, bottom, 60));
    }
};

QTEST_GUILESS_MAIN(TestBatchOperation)
#include "tst_batchoperation.moc"
