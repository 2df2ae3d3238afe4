// SPDX-License-Identifier: MIT
// The date-time text forms: the ISO 8601 writer and reader, TryGetTimeStamp, the element
// date-time reader, and Base64. Runs in Europe/Berlin (set by CTest) so conversions show.
#include "Norvale.JSON.h"

#include <QTest>

#include <cmath>
#include <ctime>

using namespace Norvale;

namespace {

const TDateTime May21 = Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 750);

bool near(TDateTime a, TDateTime b)
{
    return std::fabs(a - b) < 1e-8;
}

} // namespace

class TestJSONDateTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Berlin local time (two hours east of UTC in summer), also when run outside CTest.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void writer_data()
    {
        QTest::addColumn<int>("inOffset");
        QTest::addColumn<int>("outOffset");
        QTest::addColumn<bool>("zulu");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc zulu") << 0 << 0 << true << true << true << QStringLiteral("2024-05-21T18:42:08Z");
        QTest::newRow("utc plain") << 0 << 0 << false << true << true
                                   << QStringLiteral("2024-05-21T18:42:08+00:00");
        QTest::newRow("east") << 7200 << 7200 << true << true << true
                              << QStringLiteral("2024-05-21T18:42:08+02:00");
        QTest::newRow("west") << -18000 << -18000 << true << true << true
                              << QStringLiteral("2024-05-21T18:42:08\u221205:00");
        QTest::newRow("date") << 7200 << 7200 << true << true << false << QStringLiteral("2024-05-21");
        QTest::newRow("time") << 7200 << 7200 << true << false << true << QStringLiteral("18:42:08+02:00");
        QTest::newRow("neither") << 7200 << 7200 << true << false << false
                                 << QStringLiteral("18:42:08+02:00");
        QTest::newRow("east to utc") << 7200 << 0 << true << true << true
                                     << QStringLiteral("2024-05-21T16:42:08Z");
        QTest::newRow("west to east")
            << -18000 << 3600 << true << true << true << QStringLiteral("2024-05-22T00:42:08+01:00");
    }
    void writer()
    {
        QFETCH(int, inOffset);
        QFETCH(int, outOffset);
        QFETCH(bool, zulu);
        QFETCH(bool, date);
        QFETCH(bool, time);
        QFETCH(QString, text);
        const TTimeZoneQt in { QTimeZone(inOffset) };
        const TTimeZoneQt out { QTimeZone(outOffset) };
        const TTimeZone* input = inOffset == 0 ? TTimeZone::UTC() : &in;
        const TTimeZone* output = outOffset == 0 ? TTimeZone::UTC() : &out;
        QCOMPARE(ISO8601(May21, input, output, zulu, date, time), text);
    }

    void writerLocalForm()
    {
        QCOMPARE(ISO8601(May21, false), QStringLiteral("2024-05-21T18:42:08+02:00"));
        QCOMPARE(
            ISO8601(Platform::EncodeDate(2024, 1, 2), false), QStringLiteral("2024-01-02T00:00:00+01:00"));
        QCOMPARE(TTimeZone::UTC()->ID(), QStringLiteral("Z"));
        QCOMPARE(TTimeZone::UTC()->DisplayName(), QStringLiteral("UTC"));
    }

    void reader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<TDateTime>("utc");
        const TDateTime at = Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 0);
        QTest::newRow("zulu") << QStringLiteral("2024-05-21T18:42:08Z") << true << at;
        QTest::newRow("offset") << QStringLiteral("2024-05-21T20:42:08+02:00") << true << at;
        QTest::newRow("basic offset") << QStringLiteral("20240521T134208-0500") << true << at;
        QTest::newRow("minus sign") << QStringLiteral("2024-05-21T13:42:08\u221205:00") << true << at;
        QTest::newRow("fraction") << QStringLiteral("2024-05-21T18:42:07.5Z") << true << at - 0.5 / 86400;
        QTest::newRow("comma fraction")
            << QStringLiteral("2024-05-21T18:42:07,250Z") << true << at - 0.75 / 86400;
        QTest::newRow("minutes") << QStringLiteral("2024-05-21T18:42Z") << true << at - 8.0 / 86400;
        QTest::newRow("no zone is local") << QStringLiteral("2024-05-21T20:42:08") << true << at;
        QTest::newRow("date alone") << QStringLiteral("2024-05-21") << true
                                    << Platform::EncodeDateTime(2024, 5, 20, 22, 0, 0, 0);
        QTest::newRow("end of day") << QStringLiteral("2024-05-21T24:00:00Z") << true
                                    << Platform::EncodeDate(2024, 5, 22);
        QTest::newRow("bad month") << QStringLiteral("2024-13-01") << false << 0.0;
        QTest::newRow("30 February") << QStringLiteral("2024-02-30T00:00Z") << false << 0.0;
        QTest::newRow("junk after") << QStringLiteral("2024-05-21T18:42:08Zx") << false << 0.0;
        QTest::newRow("short") << QStringLiteral("2024-5-21") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
    }
    void reader()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(TDateTime, utc);
        TDateTime value = 1;
        QCOMPARE(TryISO8601ToDate(text, value, true), ok);
        if (ok)
            QVERIFY2(near(value, utc), qPrintable(QString::number(value, 'f', 10)));
        else
            QCOMPARE(value, 0.0);
    }

    void readerOptions()
    {
        TDateTime value = 0;
        QVERIFY(TryISO8601ToDate(QStringLiteral("2024-05-21T18:42:08Z"), value, false));
        QVERIFY(near(value, Platform::EncodeDateTime(2024, 5, 21, 20, 42, 8, 0)));
        QVERIFY(TryISO8601ToDateExt(QStringLiteral("2024-05-21T18:42:08"), value, ioNoTZIsUTC | ioReturnUTC));
        QVERIFY(near(value, Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 0)));
        QVERIFY(TryISO8601ToDateExt(QStringLiteral("2024-05-21T18:42:08"), value, ioNoTZIsUTC));
        QVERIFY(near(value, Platform::EncodeDateTime(2024, 5, 21, 20, 42, 8, 0)));
    }

    void timeStamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<TDateTime>("value");
        QTest::newRow("unix") << QStringLiteral("1716316928") << true
                              << Platform::EncodeDateTime(2024, 5, 21, 20, 42, 8, 0);
        QTest::newRow("dd-mm-yyyy hh:nn") << QStringLiteral("21-05-2024 18:42") << true
                                          << Platform::EncodeDateTime(2024, 5, 21, 18, 42, 0, 0);
        QTest::newRow("dd-mm-yyyy hh:nn:ss") << QStringLiteral("21-05-2024 18:42:08") << true
                                             << Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 0);
        QTest::newRow("yyyymmdd") << QStringLiteral("20240521") << true << Platform::EncodeDate(2024, 5, 21);
        QTest::newRow("hh:nn") << QStringLiteral("18:42") << true << Platform::EncodeTime(18, 42, 0, 0);
        QTest::newRow("hh:nn:ss") << QStringLiteral("18:42:08") << true << Platform::EncodeTime(18, 42, 8, 0);
        QTest::newRow("four digits") << QStringLiteral("1234") << false << 0.0;
        QTest::newRow("31 February") << QStringLiteral("31-02-2024 10:00") << false << 0.0;
        QTest::newRow("25 o'clock") << QStringLiteral("25:00") << false << 0.0;
        QTest::newRow("bad digit") << QStringLiteral("2x-05-2024 18:42") << false << 0.0;
        QTest::newRow("iso") << QStringLiteral("2024-05-21T18:42:08Z") << true
                             << Platform::EncodeDateTime(2024, 5, 21, 20, 42, 8, 0);
        QTest::newRow("iso date") << QStringLiteral("2024-05-21") << true
                                  << Platform::EncodeDate(2024, 5, 21);
        QTest::newRow("words") << QStringLiteral("yesterday") << false << 0.0;
    }
    void timeStamps()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(TDateTime, value);
        TDateTime got = 1;
        QCOMPARE(TryGetTimeStamp(text, got), ok);
        QVERIFY2(near(got, value), qPrintable(QString::number(got, 'f', 10)));
    }

    void elementReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TDateTime>("value");
        const TDateTime at = Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 0);
        QTest::newRow("plain") << QStringLiteral("21 May 2024 18:42:08") << at;
        QTest::newRow("weekday") << QStringLiteral("Tue 21 May 2024 18:42:08") << at;
        QTest::newRow("long month, dot, comma") << QStringLiteral("21. December 2024, 18:42:08")
                                                << Platform::EncodeDateTime(2024, 12, 21, 18, 42, 8, 0);
        QTest::newRow("iso") << QStringLiteral("2024-05-21T20:42:08+02:00")
                             << Platform::EncodeDateTime(2024, 5, 21, 20, 42, 8, 0);
        QTest::newRow("weekday comma") << QStringLiteral("Tue, 21 May 2024 18:42:08") << 0.0;
        QTest::newRow("zone suffix") << QStringLiteral("21 May 2024 18:42:08 GMT") << 0.0;
        QTest::newRow("two blanks") << QStringLiteral("21 May  2024 18:42:08") << 0.0;
        QTest::newRow("no month") << QStringLiteral("21 Xyz 2024 18:42:08") << 0.0;
        QTest::newRow("31 June") << QStringLiteral("31 Jun 2024 18:42:08") << 0.0;
    }
    void elementReader()
    {
        QFETCH(QString, text);
        QFETCH(TDateTime, value);
        QVERIFY(near(ReadElementDateTime(text), value));
        TJSON doc;
        doc.AddString(QStringLiteral("d"), text);
        QVERIFY(near(doc.GetElement(QStringLiteral("d"))->AsDateTime(), value));
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one") << QByteArray("\xff", 1) << QStringLiteral("/w==");
        QTest::newRow("two") << QByteArray("\x00\xfe", 2) << QStringLiteral("AP4=");
        QTest::newRow("three") << QByteArray("abc") << QStringLiteral("YWJj");
        QTest::newRow("long") << QByteArray(100, 'x') << QString::fromLatin1(QByteArray(100, 'x').toBase64());
    }
    void base64()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(MIME(bytes), text);
        QVERIFY(!text.contains(u'\n'));
        QCOMPARE(DeMIME(text), bytes);
        TJSON doc;
        doc.AddBytes(QStringLiteral("b"), bytes.constData(), Cardinal(bytes.size()));
        QCOMPARE(TJSON(doc.GetJSON()).GetBytes(QStringLiteral("b")), bytes);
    }
};

QTEST_GUILESS_MAIN(TestJSONDateTime)
#include "tst_jsondatetime.moc"
