// SPDX-License-Identifier: MIT
// The band operation's arithmetic: its result size at the edges of the scale range, halves
// rounded to the even neighbour, bands at the top, the bottom and over the whole picture; and
// that what it makes at full size and at a view's size has the size it tells beforehand.
#include "BandOperation.h"
#include "DisplayScale.h"
#include "TestPictures.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>

using Quorrel::BandOperation;
using TestPictures::rowPicture;

class TestBandOperation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A picture 40 wide and `height` rows high, the band [top, bottom) at scale percent.
    void sizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("bandRows");
        QTest::addColumn<int>("resultHeight"); // 0: no result
        QTest::newRow("60 rows at 90 keep 54") << 100 << 20 << 80 << 90 << 60 << 94;
        QTest::newRow("at 100 the picture keeps its height") << 100 << 20 << 80 << 100 << 60 << 100;
        QTest::newRow("at 300 the band is three times as high") << 100 << 20 << 80 << 300 << 60 << 220;
        QTest::newRow("at 1, 60 rows keep 1 (0.6)") << 100 << 20 << 80 << 1 << 60 << 41;
        QTest::newRow("at 1, 50 rows keep none (0.5 to even)") << 100 << 20 << 70 << 1 << 50 << 50;
        QTest::newRow("5 rows at 90: 4.5 to 4") << 100 << 10 << 15 << 90 << 5 << 99;
        QTest::newRow("15 rows at 90: 13.5 to 14") << 100 << 10 << 25 << 90 << 15 << 99;
        QTest::newRow("one row at 50: 0.5 to 0") << 100 << 10 << 11 << 50 << 1 << 99;
        QTest::newRow("one row at 150: 1.5 to 2") << 100 << 10 << 11 << 150 << 1 << 101;
        QTest::newRow("band at the top") << 100 << 0 << 10 << 300 << 10 << 120;
        QTest::newRow("band at the bottom") << 100 << 90 << 100 << 50 << 10 << 95;
        QTest::newRow("whole picture at 100") << 100 << 0 << 100 << 100 << 100 << 100;
        QTest::newRow("whole picture at 90") << 100 << 0 << 100 << 90 << 100 << 90;
        QTest::newRow("whole picture, no row left") << 10 << 0 << 10 << 1 << 10 << 0;
        QTest::newRow("edges past the picture are held in it") << 100 << -5 << 140 << 50 << 100 << 50;
        QTest::newRow("a band below the picture holds no row") << 100 << 120 << 140 << 100 << 0 << 0;
        QTest::newRow("an inverted band holds no row") << 100 << 30 << 20 << 100 << 0 << 0;
        QTest::newRow("scale above the range is 300") << 100 << 20 << 30 << 500 << 10 << 120;
        QTest::newRow("scale below the range is 1") << 100 << 20 << 80 << 0 << 60 << 41;
    }
    void sizes()
    {
        QFETCH(int, height);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, scale);
        QFETCH(int, bandRows);
        QFETCH(int, resultHeight);
        const BandOperation operation(top, bottom, scale);
        const QSize master(40, height);
        QCOMPARE(operation.scale(), BandOperation::clampScale(scale));
        QCOMPARE(operation.rowsIn(height).rows() > 0 ? operation.rowsIn(height).rows() : 0, bandRows);
        QCOMPARE(operation.resultSize(master), resultHeight ? QSize(40, resultHeight) : QSize());
        QCOMPARE(operation.makesResult(master), resultHeight > 0);
        QCOMPARE(operation.bandSize(master), resultHeight ? QSize(40, bandRows) : QSize());

        // What it makes is what it said.
        const QImage picture = rowPicture(40, height);
        Quorrel::BandStretcher stretcher;
        Quorrel::BandStretcher::Preview made;
        QCOMPARE(operation.apply(picture, stretcher, made), resultHeight > 0);
        if (resultHeight > 0) {
            QCOMPARE(made.result.size(), operation.resultSize(master));
            QCOMPARE(made.band.size(), operation.bandSize(master));
        } else {
            QVERIFY(made.result.isNull());
            QVERIFY(made.band.isNull());
        }
        Quorrel::BandDisplay display;
        const QImage shown = operation.displayResult(display, picture, QSize(10, 7));
        QCOMPARE(shown.isNull(), resultHeight == 0);
    }

    // The rows above and below the band are the picture's own; at 100 the whole result is.
    void rowsOutsideTheBandAreKept()
    {
        const QImage picture = rowPicture(30, 50);
        Quorrel::BandStretcher stretcher;
        Quorrel::BandStretcher::Preview made;
        QVERIFY(BandOperation(10, 20, 100).apply(picture, stretcher, made));
        QCOMPARE(made.result, picture);
        QVERIFY(BandOperation(10, 20, 250).apply(picture, stretcher, made));
        QCOMPARE(made.result.copy(0, 0, 30, 10), picture.copy(0, 0, 30, 10));
        QCOMPARE(made.result.copy(0, 35, 30, 30), picture.copy(0, 20, 30, 30));
        QCOMPARE(made.band, picture.copy(0, 10, 30, 10));
    }

    // The view-sized result of a picture in any layout (16 bits shown in 8, alpha and grey
    // kept) is the reduction of the full-size result up to rounding.
    void displayMatchesTheFullSizeResult_data()
    {
        QTest::addColumn<int>("format");
        for (QImage::Format format : { QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_RGBA8888_Premultiplied,
                 QImage::Format_RGBX64, QImage::Format_RGBA64, QImage::Format_RGBA64_Premultiplied,
                 QImage::Format_Grayscale8, QImage::Format_Grayscale16 })
            QTest::newRow(qPrintable(QStringLiteral("format %1").arg(int(format)))) << int(format);
    }
    void displayMatchesTheFullSizeResult()
    {
        QFETCH(int, format);
        // Smooth colour and alpha (64 to 255), so that rounding alone tells the two apart.
        QImage smooth(400, 300, QImage::Format_RGBA64);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                smooth.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 160), quint16(y * 210), quint16((x + y) * 90),
                                             quint16(16448 + x * 60 + y * 80)));
        const QImage master = smooth.convertToFormat(QImage::Format(format));
        const BandOperation operation(60, 230, 130);
        Quorrel::BandStretcher stretcher;
        Quorrel::BandStretcher::Preview made;
        QVERIFY(operation.apply(master, stretcher, made));
        QCOMPARE(made.result.format(), master.format());
        const QSize target(137, made.result.height() * 137 / 400);
        Quorrel::BandDisplay display;
        const QImage shown = operation.displayResult(display, master, target);
        QCOMPARE(shown.size(), target);
        QCOMPARE(shown.hasAlphaChannel(), master.hasAlphaChannel());
        // Compared as painted: premultiplied, where the colour counts as far as it shows.
        const QImage a = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage b = Platform::DisplayCopy(made.result, target).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int difference = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int i = 0; i < target.width() * 4; ++i)
                difference = std::max(difference, std::abs(int(a.constScanLine(y)[i]) - int(b.constScanLine(y)[i])));
        QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
    }

    // A band whose rows all go is told apart from a band that holds no row at all.
    void noBandRowLeft_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("noRowLeft");
        QTest::newRow("one row at 50") << 10 << 11 << 50 << true;
        QTest::newRow("one row at 51") << 10 << 11 << 51 << false;
        QTest::newRow("no band") << 0 << 0 << 1 << false;
        QTest::newRow("band outside the picture") << 60 << 70 << 1 << false;
    }
    void noBandRowLeft()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, scale);
        QFETCH(bool, noRowLeft);
        QCOMPARE(BandOperation(top, bottom, scale).leavesNoBandRow(50), noRowLeft);
    }
};

QTEST_GUILESS_MAIN(TestBandOperation)
#include "tst_bandoperation.moc"
