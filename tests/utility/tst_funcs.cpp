// SPDX-License-Identifier: MIT
// Date and time texts, the wrapped debug output and the small text functions.
#include "Korvex.DateUtils.h"
#include "Korvex.Funcs.h"
#include "Korvex.Types.h"
#include "Exceptions.h"

#include <QLocale>
#include <QTest>

using namespace Korvex;
using Platform::EConvertError;
using Platform::EncodeDate;
using Platform::EncodeTime;
using Platform::NoDate;

namespace {

QStringList captured;

void capture(const QString& text)
{
    captured.append(text);
}

class Thing : public QObject
{
    Q_OBJECT
};

class OtherThing : public Thing
{
    Q_OBJECT
};

} // namespace

class TestFuncs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        captured.clear();
        Types::OutputDebugString = &capture;
    }
    void cleanup() { Types::OutputDebugString = &Platform::OutputDebugStringW; }

    void dateStr_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("no date") << NoDate << "";
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("below one") << 0.75 << "";
        QTest::newRow("one") << 1.0 << "31 Dec 1899";
        QTest::newRow("May") << EncodeDate(2024, 5, 7) << "07 May 2024";
        QTest::newRow("time of day ignored") << EncodeDate(2024, 5, 7) + 0.9999999 << "07 May 2024";
    }
    void dateStr()
    {
        QFETCH(double, date);
        QFETCH(QString, text);
        QCOMPARE(DateStr(date), text);
    }

    void dateStrTakesTheLocaleMonthNameWithACapital()
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const QString text = DateStr(EncodeDate(2024, 5, 7));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(text, QStringLiteral("07 Mai 2024"));
    }

    void timeStr_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<bool>("msecs");
        QTest::addColumn<QString>("text");
        QTest::newRow("no date") << NoDate << true << true << "";
        QTest::newRow("whole minute") << EncodeTime(14, 3, 0, 0) << false << false << "14:03";
        QTest::newRow("seconds shown when not 0") << EncodeTime(14, 3, 7, 0) << false << false << "14:03:07";
        QTest::newRow("seconds always") << EncodeTime(14, 3, 0, 0) << true << false << "14:03:00";
        QTest::newRow("midnight") << 0.0 << true << false << "00:00:00";
        QTest::newRow("milliseconds") << EncodeTime(9, 5, 7, 45) << true << true << "09:05:07.045";
        QTest::newRow("milliseconds bring seconds")
            << EncodeTime(9, 5, 0, 45) << false << true << "09:05:00.045";
        QTest::newRow("no milliseconds to show") << EncodeTime(9, 5, 0, 0) << false << true << "09:05";
        QTest::newRow("date part ignored")
            << EncodeDate(2024, 5, 21) + EncodeTime(1, 2, 3, 0) << true << false << "01:02:03";
    }
    void timeStr()
    {
        QFETCH(double, time);
        QFETCH(bool, seconds);
        QFETCH(bool, msecs);
        QFETCH(QString, text);
        QCOMPARE(TimeStr(time, seconds, msecs), text);
    }

    void timeStrUsesColonsInEveryLocale()
    {
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        const QString text = TimeStr(EncodeTime(14, 3, 7, 0), true, false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(text, QStringLiteral("14:03:07"));
    }

    void dateTimeStr_data()
    {
        QTest::addColumn<double>("moment");
        QTest::addColumn<bool>("alwaysTime");
        QTest::addColumn<QString>("text");
        const double day = EncodeDate(2024, 5, 21);
        QTest::newRow("no date") << NoDate << true << "";
        QTest::newRow("date and time") << day + EncodeTime(14, 3, 7, 0) << true << "21 May 2024 14:03:07";
        QTest::newRow("midnight with time") << day << true << "21 May 2024 00:00:00";
        QTest::newRow("midnight without time") << day << false << "21 May 2024";
        QTest::newRow("pure time") << EncodeTime(14, 3, 7, 0) << true << "14:03:07";
        QTest::newRow("time rounding to the next day")
            << day + 0.9999999999 << true << "22 May 2024 00:00:00";
    }
    void dateTimeStr()
    {
        QFETCH(double, moment);
        QFETCH(bool, alwaysTime);
        QFETCH(QString, text);
        QCOMPARE(DateTimeStr(moment, alwaysTime, true, false), text);
    }

    void dateHelpers()
    {
        const double moment = EncodeDate(2024, 5, 21) + EncodeTime(14, 3, 7, 250);
        QVERIFY(TDateTimeHelper::IsNull(NoDate));
        QVERIFY(!TDateHelper::IsNull(0.0));
        QVERIFY(TTimeHelper::IsNull(TDateTimeHelper::Time(NoDate)));
        QVERIFY(TDateHelper::IsNull(TDateTimeHelper::Date(NoDate)));
        QCOMPARE(TDateTimeHelper::Date(moment), EncodeDate(2024, 5, 21));
        QCOMPARE(TDateTimeHelper::Year(moment), quint16(2024));
        QCOMPARE(TDateTimeHelper::Year(0.0), quint16(1899));
        QCOMPARE(TTimeHelper::Second(TDateTimeHelper::Time(moment)), quint16(7));
        QCOMPARE(TTimeHelper::MilliSecond(TDateTimeHelper::Time(moment)), quint16(250));
        QVERIFY_THROWS_EXCEPTION(EConvertError, TDateTimeHelper::Year(NoDate));
    }

    void plural_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << " parameters";
        QTest::newRow("1") << 1 << " parameter";
        QTest::newRow("2") << 2 << " parameters";
        QTest::newRow("-1") << -1 << " parameters";
    }
    void plural()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(Plural(n, QStringLiteral(" parameter")), text);
    }

    void quotedStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("inner quote") << "a\"b"
                                     << "\"a\"\"b\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("only quotes") << "\"\""
                                     << "\"\"\"\"\"\"";
    }
    void quotedStr()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(QuotedStr(text, QLatin1Char('"')), quoted);
    }

    void keepChars()
    {
        QCOMPARE(KeepChars(QStringLiteral("a1-b2 c3"), u"0123456789"), QStringLiteral("123"));
        // ÿ (U+00FF) belongs to the 8-bit set; Ā (U+0100) never can.
        QCOMPARE(KeepChars(QStringLiteral("xÿĀy"), u"ÿĀy"), QStringLiteral("ÿy"));
    }

    void outputDebugString_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("wrap");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("LF to CR LF") << "one\ntwo\r\nthree" << INT_MAX
                                     << QStringList { "one\r\ntwo\r\nthree" };
        QTest::newRow("lone CR") << "a\rb" << INT_MAX << QStringList { "a\r\nb" };
        QTest::newRow("short") << "abc" << 3 << QStringList { "abc" };
        QTest::newRow("at the last blank") << "aa bb cc dd" << 7 << QStringList { "aa bb", "cc dd" };
        QTest::newRow("no blank") << "abcdefgh" << 3 << QStringList { "abc", "def", "gh" };
        QTest::newRow("line break before the blank")
            << "ab\ncd ef gh" << 8 << QStringList { "ab", "cd ef gh" };
        QTest::newRow("zero wrap still ends") << "abc" << 0 << QStringList { "a", "b", "c" };
    }
    void outputDebugString()
    {
        QFETCH(QString, message);
        QFETCH(int, wrap);
        QFETCH(QStringList, pieces);
        OutputDebugString(message, wrap);
        QCOMPARE(captured, pieces);
    }

    void isKindOf()
    {
        Thing thing;
        OtherThing other;
        QObject plain;
        QVERIFY(!IsKindOf(nullptr, Thing::staticMetaObject));
        QVERIFY(!IsKindOf(reinterpret_cast<const QObject*>(quintptr(0x1234)), Thing::staticMetaObject));
        QVERIFY(IsKindOf(&other, Thing::staticMetaObject));
        QVERIFY(IsKindOf(&thing, Thing::staticMetaObject));
        QVERIFY(!IsKindOf(&plain, Thing::staticMetaObject));
        QVERIFY(!IsKindOf(&thing, OtherThing::staticMetaObject));
        QVERIFY((IsKindOf<Thing>(static_cast<QObject*>(&other))));
        QVERIFY(!(IsKindOf<Thing>(reinterpret_cast<QObject*>(quintptr(8)))));
    }

    void bytesAndSmallFunctions()
    {
        QVERIFY(EQ(QByteArray(), QByteArray("")));
        QVERIFY(!EQ(QByteArray(), QByteArray("a")));
        QVERIFY(!EQ(QByteArray("ab"), QByteArray("abc")));
        QVERIFY(EQ(QByteArray("abc"), QByteArray("abc")));
        QVERIFY(!EQ(QByteArray("abc"), QByteArray("abd")));
        QCOMPARE(PHEX(reinterpret_cast<const void*>(quintptr(0xBEEF))), QStringLiteral("0000BEEF"));
        QCOMPARE(WMAX(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
        QCOMPARE(LMIN(-1, 1), -1);
        int i = 5;
        QCOMPARE(PostInc(i), 5);
        QCOMPARE(i, 6);
        const QString original = QStringLiteral("abc");
        QString copy = original;
        SetChar(copy, 2, QLatin1Char('X'));
        QCOMPARE(copy, QStringLiteral("aXc"));
        QCOMPARE(original, QStringLiteral("abc"));
        QCOMPARE(GetChar(copy, 3), QLatin1Char('c'));
    }
};

QTEST_GUILESS_MAIN(TestFuncs)
#include "tst_funcs.moc"
