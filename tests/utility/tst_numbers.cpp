// SPDX-License-Identifier: MIT
// The number parsers and the size arithmetic.
#include "Korvex.Helpers.h"

#include <QLocale>
#include <QTest>

using namespace Korvex;
using Platform::ERangeError;

class TestNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nativeInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "120" << true << 120;
        QTest::newRow("leading blanks and sign") << "  -42" << true << -42;
        QTest::newRow("plus") << "+7" << true << 7;
        QTest::newRow("dollar hex") << "$1F" << true << 31;
        QTest::newRow("0x hex") << "0x10" << true << 16;
        QTest::newRow("negative hex") << "-$10" << true << -16;
        QTest::newRow("hex bit pattern") << "$FFFFFFFF" << true << -1;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("hex too large") << "$100000000" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("prefix only") << "$" << false << 0;
        QTest::newRow("letters") << "12a" << false << 0;
        QTest::newRow("decimal point") << "1.0" << false << 0;
    }
    void nativeInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        qint32 parsed = 99;
        QCOMPARE(TNativeIntHelper::TryParse(text, parsed), ok);
        QCOMPARE(parsed, value);
        qint32 swapped = 99;
        QCOMPARE(TNativeIntHelper::TryParse(swapped, text), ok);
        QCOMPARE(swapped, value);
    }

    void cardinal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("value");
        QTest::newRow("largest") << "4294967295" << true << 4294967295u;
        QTest::newRow("zero") << "0" << true << 0u;
        QTest::newRow("hex") << "$FFFFFFFF" << true << 4294967295u;
        QTest::newRow("minus one") << "-1" << false << 0u;
        QTest::newRow("one past") << "4294967296" << false << 0u;
        QTest::newRow("past 64 bits") << "99999999999999999999" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
    }
    void cardinal()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint32, value);
        quint32 parsed = 99;
        QCOMPARE(TCardinalHelper2::TryParse(text, parsed), ok);
        QCOMPARE(parsed, value);
    }

    void extended_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        for (const char* name : { "en_US", "de_DE" }) {
            const QString locale = QString::fromLatin1(name);
            QTest::addRow("%s point", name) << locale << "1.5" << true << 1.5;
            QTest::addRow("%s comma", name) << locale << "1,5" << true << 1.5;
            QTest::addRow("%s negative", name) << locale << "-0.25" << true << -0.25;
            QTest::addRow("%s whole", name) << locale << "3" << true << 3.0;
            QTest::addRow("%s thousands and decimals", name) << locale << "1,234.5" << false << 0.0;
            QTest::addRow("%s word", name) << locale << "abc" << false << 0.0;
            QTest::addRow("%s empty", name) << locale << "" << false << 0.0;
        }
    }
    void extended()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        double parsed = 99;
        const bool result = TExtendedHelper::TryParse(text, parsed);
        QLocale::setDefault(saved);
        QCOMPARE(result, ok);
        QCOMPARE(parsed, value);
    }

    void between()
    {
        QVERIFY(TNativeIntHelper::Between(-1, -1, 1));
        QVERIFY(!TNativeIntHelper::Between(2, -1, 1));
        // Unsigned: 0xFFFFFFFF is the largest value, not -1.
        QVERIFY(!TCardinalHelper2::Between(0xFFFFFFFFu, 0u, 10u));
        QVERIFY(TCardinalHelper2::Between(0xFFFFFFFFu, 10u, 0xFFFFFFFFu));
    }

    void newSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("allowBigger");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("shrunk to width") << QSize(512, 128) << 256 << 2147483647 << true << QSize(256, 64);
        QTest::newRow("enlarged") << QSize(100, 50) << 256 << 2147483647 << true << QSize(256, 128);
        QTest::newRow("not enlarged") << QSize(100, 50) << 256 << 2147483647 << false << QSize(100, 50);
        QTest::newRow("shrunk to height") << QSize(100, 200) << 1000 << 100 << true << QSize(50, 100);
        QTest::newRow("half to even") << QSize(5, 3) << 1 << 1000 << true << QSize(1, 1);
        QTest::newRow("width free") << QSize(100, 50) << 0 << 25 << true << QSize(50, 25);
        QTest::newRow("zero side unchanged") << QSize(0, 50) << 10 << 10 << true << QSize(0, 50);
    }
    void newSize()
    {
        QFETCH(QSize, size);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, allowBigger);
        QFETCH(QSize, expected);
        QCOMPARE(TSizeHelper::NewSize(size, w, h, allowBigger), expected);
    }

    void newSizeOfNegativeSizeRaises()
    {
        QVERIFY_THROWS_EXCEPTION(ERangeError, TSizeHelper::NewSize(QSize(-1, 5), 10, 10));
    }

    void scaleAndReSize()
    {
        QCOMPARE(TSizeHelper::Scale(QSize(10, 10), 0, 0), 0.0);
        QCOMPARE(TSizeHelper::Scale(QSize(0, 10), 5, 5), 1.0);
        QCOMPARE(TSizeHelper::Scale(QSize(10, 20), 5, 0), 0.5);
        QCOMPARE(TSizeHelper::ReSize(QSize(0, 0), 30, 40, true), QSize(30, 40));
        QCOMPARE(TSizeHelper::ReSize(QSize(0, 0), 30, 0, true), QSize(0, 0));
        QCOMPARE(TSizeHelper::ReSize(QSize(10, 20), 0, 0, true), QSize(10, 20));
        QCOMPARE(TSizeHelper::ReSize(QSize(10, 20), 0, 40, true), QSize(20, 40));
        QCOMPARE(TSizeHelper::ReSize(QSize(10, 20), 0, 40, false), QSize(10, 20));
        QCOMPARE(TSizeHelper::ReSize(QSize(10, 20), 5, 40, false), QSize(5, 10));
    }
};

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
