// SPDX-License-Identifier: MIT
// The rectangle's text form and its in-place adjusters.
#include "Korvex.VCL.Helpers.h"

#include <QTest>

using Platform::TRect;
namespace RH = Korvex::TRectHelper;

Q_DECLARE_METATYPE(TRect)

class TestRectHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TRect>("expected");
        QTest::newRow("band") << "(0,120) 800x60" << TRect { 0, 120, 800, 180 };
        QTest::newRow("negative left") << "(-5,7) 10x3" << TRect { -5, 7, 5, 10 };
        QTest::newRow("zero width") << "(0,0) 0x10" << TRect {};
        QTest::newRow("zero height") << "(0,0) 10x0" << TRect {};
        QTest::newRow("five numbers") << "(1,2,3) 4x5" << TRect {};
        QTest::newRow("no punctuation") << "0,120 800 60" << TRect {};
        QTest::newRow("upper-case X") << "(0,120) 800X60" << TRect {};
        QTest::newRow("empty") << "" << TRect {};
        QTest::newRow("negative width") << "(0,0) -4x5" << TRect {};
        QTest::newRow("not a number") << "(a,0) 4x5" << TRect {};
    }
    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(TRect, expected);
        TRect rect { 9, 9, 99, 99 };
        RH::FromString(rect, text);
        QCOMPARE(rect, expected);
    }

    void toStringRoundTrips_data()
    {
        QTest::addColumn<TRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::newRow("band") << TRect { 0, 120, 800, 180 } << "(0,120) 800x60";
        QTest::newRow("negative") << TRect { -5, -7, 5, 10 } << "(-5,-7) 10x17";
    }
    void toStringRoundTrips()
    {
        QFETCH(TRect, rect);
        QFETCH(QString, text);
        QCOMPARE(RH::ToString(rect), text);
        TRect back;
        RH::FromString(back, text);
        QCOMPARE(back, rect);
    }

    void adjustersChangeInPlaceAndReturnTheCopy()
    {
        TRect band { 0, 10, 100, 20 };
        const TRect taller = RH::Inflate(band, 0, 5, 0, 0);
        QCOMPARE(band, (TRect { 0, 5, 100, 20 }));
        QCOMPARE(taller, band);
        const TRect shorter = RH::Deflate(band, 1, 2, 3, 4);
        QCOMPARE(band, (TRect { 1, 7, 97, 16 }));
        QCOMPARE(shorter, band);
    }
};

QTEST_GUILESS_MAIN(TestRectHelper)
#include "tst_recthelper.moc"
