// SPDX-License-Identifier: MIT
#include "DateTime.h"
#include "Exceptions.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace Platform;

class TestDateTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void decode_data();
    void decode();
    void encodeRoundTrip_data();
    void encodeRoundTrip();
    void encodeRejects_data();
    void encodeRejects();
    void millisecondRounding_data();
    void millisecondRounding();
    void decodeRejects_data();
    void decodeRejects();
    void noDate();
    void qtConversions();
    void localAndUtc();
    void unixTime_data();
    void unixTime();
    void now();
};

void TestDateTime::initTestCase()
{
    // A zone two hours east of UTC in May, one hour in January, whatever the machine says.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
}

// The shared table: values and the calendar moments they stand for.
void TestDateTime::decode_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("moment");

    const auto at = [](int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, n, s, ms), QTimeZone::utc());
    };
    QTest::newRow("zero") << 0.0 << at(1899, 12, 30);
    QTest::newRow("one") << 1.0 << at(1899, 12, 31);
    QTest::newRow("noon 21 May 2024") << 45433.5 << at(2024, 5, 21, 12);
    QTest::newRow("quarter day") << 0.25 << at(1899, 12, 30, 6);
    QTest::newRow("1900-03-01") << 61.0 << at(1900, 3, 1);
    QTest::newRow("leap day 2000") << 36585.0 << at(2000, 2, 29);
    QTest::newRow("minus one") << -1.0 << at(1899, 12, 29);
    QTest::newRow("minus one and a quarter") << -1.25 << at(1899, 12, 29, 6);
    QTest::newRow("minus a quarter") << -0.25 << at(1899, 12, 30, 6);
    QTest::newRow("first day") << MinDateTime << at(1, 1, 1);
    QTest::newRow("first day, noon") << MinDateTime - 0.5 << at(1, 1, 1, 12);
    QTest::newRow("last moment") << 2958465.0 + 86399999.0 / 86400000.0 << at(9999, 12, 31, 23, 59, 59, 999);
}

void TestDateTime::decode()
{
    QFETCH(double, value);
    QFETCH(QDateTime, moment);

    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(value, y, m, d, h, n, s, ms);
    QCOMPARE(QDateTime(QDate(y, m, d), QTime(h, n, s, ms), QTimeZone::utc()), moment);
    QCOMPARE(DateTimeToQDate(value), moment.date());
    QCOMPARE(DateTimeToQTime(value), moment.time());
}

void TestDateTime::encodeRoundTrip_data()
{
    decode_data();
}

void TestDateTime::encodeRoundTrip()
{
    QFETCH(double, value);
    QFETCH(QDateTime, moment);

    const QDate date = moment.date();
    const QTime time = moment.time();
    const TDateTime encoded = EncodeDateTime(
        date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
    // -0.25 and 0.25 name the same moment; the encoder writes the positive one.
    const double expected = value > -1 && value < 0 ? -value : value;
    QCOMPARE(encoded, expected);
    QCOMPARE(EncodeDate(date.year(), date.month(), date.day()), std::trunc(expected));
    const TTime timeOnly = EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
    QVERIFY(timeOnly >= 0 && timeOnly < 1);
    QCOMPARE(DateTimeToQTime(timeOnly), time);
    QCOMPARE(QDateTimeToDateTimeUTC(moment), expected);
}

void TestDateTime::encodeRejects_data()
{
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QString>("message");

    const QString date = QStringLiteral("Invalid argument to date encode");
    const QString time = QStringLiteral("Invalid argument to time encode");
    QTest::newRow("year 0") << QList<int> { 0, 1, 1, 0, 0, 0, 0 } << date;
    QTest::newRow("year 10000") << QList<int> { 10000, 1, 1, 0, 0, 0, 0 } << date;
    QTest::newRow("month 13") << QList<int> { 2024, 13, 1, 0, 0, 0, 0 } << date;
    QTest::newRow("day 0") << QList<int> { 2024, 5, 0, 0, 0, 0, 0 } << date;
    QTest::newRow("31 February") << QList<int> { 2024, 2, 31, 0, 0, 0, 0 } << date;
    QTest::newRow("29 February 1900") << QList<int> { 1900, 2, 29, 0, 0, 0, 0 } << date;
    QTest::newRow("hour 24") << QList<int> { 2024, 5, 21, 24, 0, 0, 0 } << time;
    QTest::newRow("minute 60") << QList<int> { 2024, 5, 21, 0, 60, 0, 0 } << time;
    QTest::newRow("second 60") << QList<int> { 2024, 5, 21, 0, 0, 60, 0 } << time;
    QTest::newRow("msec 1000") << QList<int> { 2024, 5, 21, 0, 0, 0, 1000 } << time;
    QTest::newRow("negative msec") << QList<int> { 2024, 5, 21, 0, 0, 0, -1 } << time;
}

void TestDateTime::encodeRejects()
{
    QFETCH(QList<int>, fields);
    QFETCH(QString, message);

    TDateTime value = 42;
    QVERIFY(!TryEncodeDateTime(
        fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], value));
    try {
        EncodeDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
        QFAIL("EncodeDateTime accepted an impossible moment");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestDateTime::millisecondRounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("moment");

    const double ms = 1.0 / 86400000.0;
    const auto at = [](int y, int m, int d, int h, int n, int s, int msec) {
        return QDateTime(QDate(y, m, d), QTime(h, n, s, msec), QTimeZone::utc());
    };
    QTest::newRow("0.4 ms down") << 45433.5 + 0.4 * ms << at(2024, 5, 21, 12, 0, 0, 0);
    QTest::newRow("0.6 ms up") << 45433.5 + 0.6 * ms << at(2024, 5, 21, 12, 0, 0, 1);
    QTest::newRow("just before midnight rolls over") << 45434.0 - 0.4 * ms << at(2024, 5, 22, 0, 0, 0, 0);
    QTest::newRow("last millisecond stays") << 45434.0 - ms << at(2024, 5, 21, 23, 59, 59, 999);
    QTest::newRow("negative rounds to the nearest value") << -2.0 + 0.4 * ms << at(1899, 12, 28, 0, 0, 0, 0);
}

void TestDateTime::millisecondRounding()
{
    decode();
}

void TestDateTime::decodeRejects_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("no date") << NoDate;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("before year 1") << MinDateTime - 1;
    QTest::newRow("rounds into year 10000") << 2958466.0 - 0.4 / 86400000.0;
    QTest::newRow("huge") << 1e300;
}

void TestDateTime::decodeRejects()
{
    QFETCH(double, value);

    int y = 7, m = 7, d = 7, h = 7, n = 7, s = 7, ms = 7;
    QVERIFY(!TryDecodeDate(value, y, m, d));
    QVERIFY(!TryDecodeTime(value, h, n, s, ms));
    QVERIFY_THROWS_EXCEPTION(EConvertError, DecodeDate(value, y, m, d));
    QVERIFY_THROWS_EXCEPTION(EConvertError, DecodeTime(value, h, n, s, ms));
    QVERIFY(!DateTimeToQDateTime(value).isValid());
    QVERIFY(!DateTimeToQDateTimeUTC(value).isValid());
    QVERIFY(!DateTimeToQDate(value).isValid());
    QVERIFY(!DateTimeToQTime(value).isValid());
    QVERIFY_THROWS_EXCEPTION(EConvertError, DateTimeToUnix(value));
}

void TestDateTime::noDate()
{
    QVERIFY(IsNoDate(NoDate));
    QVERIFY(!IsNoDate(0.0));
    QVERIFY(!IsNoDate(std::numeric_limits<double>::infinity()));
    // Arithmetic keeps it absent, and it equals nothing, itself included.
    QVERIFY(IsNoDate(NoDate + 1));
    QVERIFY(!(NoDate == NoDate));

    QVERIFY(IsNoDate(QDateTimeToDateTime(QDateTime())));
    QVERIFY(IsNoDate(QDateTimeToDateTimeUTC(QDateTime())));
    QVERIFY(IsNoDate(QDateToDateTime(QDate())));
    QVERIFY(IsNoDate(QTimeToDateTime(QTime())));
}

void TestDateTime::qtConversions()
{
    QCOMPARE(QDateToDateTime(QDate(1899, 12, 30)), 0.0);
    QCOMPARE(QDateToDateTime(QDate(2024, 5, 21)), 45433.0);
    QCOMPARE(QDateToDateTime(QDate(2024, 1, 1)), 45292.0);
    QCOMPARE(QDateToDateTime(QDate(1899, 12, 29)), -1.0);
    QCOMPARE(QTimeToDateTime(QTime(18, 0)), 0.75);

    // A QDateTime carries its zone; its local or UTC reading is taken, not its own fields.
    const QDateTime plusFive(QDate(2024, 5, 21), QTime(17, 42, 8), QTimeZone(5 * 3600));
    QCOMPARE(QDateTimeToDateTimeUTC(plusFive), EncodeDateTime(2024, 5, 21, 12, 42, 8, 0));
    QCOMPARE(QDateTimeToDateTime(plusFive), EncodeDateTime(2024, 5, 21, 14, 42, 8, 0));

    // A moment before 1899-12-30 comes back in the negative form, time of day intact.
    const QDateTime before(QDate(1800, 1, 1), QTime(18, 0), QTimeZone::utc());
    const TDateTime value = QDateTimeToDateTimeUTC(before);
    QVERIFY(value < 0);
    QCOMPARE(DateTimeToQDateTimeUTC(value), before);
}

void TestDateTime::localAndUtc()
{
    const TDateTime noon = 45433.5; // 21 May 2024 12:00, two hours ahead of UTC in the test zone

    const QDateTime local = DateTimeToQDateTime(noon);
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    QCOMPARE(local.date(), QDate(2024, 5, 21));
    QCOMPARE(local.time(), QTime(12, 0));
    QCOMPARE(local.toUTC().time(), QTime(10, 0));

    const QDateTime utc = DateTimeToQDateTimeUTC(noon);
    QCOMPARE(utc.timeSpec(), Qt::UTC);
    QCOMPARE(utc.time(), QTime(12, 0));

    QCOMPARE(QDateTimeToDateTime(local), noon);
    QCOMPARE(QDateTimeToDateTimeUTC(local), EncodeDateTime(2024, 5, 21, 10, 0, 0, 0));
    QCOMPARE(QDateTimeToDateTime(utc), EncodeDateTime(2024, 5, 21, 14, 0, 0, 0));
}

void TestDateTime::unixTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<double>("utcValue");

    QTest::newRow("epoch") << qint64(0) << 25569.0;
    QTest::newRow("21 May 2024 18:42:08") << qint64(1716316928) << EncodeDateTime(2024, 5, 21, 18, 42, 8, 0);
    QTest::newRow("day 0 at 06:00") << qint64(-2209161600 + 6 * 3600) << 0.25;
    QTest::newRow("29 Dec 1899 06:00") << qint64(-2209161600 - 18 * 3600) << -1.25;
}

void TestDateTime::unixTime()
{
    QFETCH(qint64, seconds);
    QFETCH(double, utcValue);

    QCOMPARE(UnixToDateTime(seconds), utcValue);
    QCOMPARE(DateTimeToUnix(utcValue), seconds);
    // Local: the same moment read on the test zone's clock.
    const TDateTime local = UnixToDateTime(seconds, false);
    QCOMPARE(DateTimeToQDateTime(local).toSecsSinceEpoch(), seconds);
    QCOMPARE(DateTimeToUnix(local, false), seconds);
}

void TestDateTime::now()
{
    const TDateTime before = Now();
    const TDate today = Date();
    const TTime time = Time();
    const TDateTime after = Now();

    QVERIFY(before <= after);
    QCOMPARE(std::trunc(today), today);
    QVERIFY(today == std::trunc(before) || today == std::trunc(after));
    QVERIFY(time >= 0 && time < 1);
    // Two hours ahead of UTC in May, one hour in winter: the local clock leads.
    const double lead = (Now() - NowUTC()) * HoursPerDay;
    QVERIFY(std::fabs(lead - 1) < 0.01 || std::fabs(lead - 2) < 0.01);
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
