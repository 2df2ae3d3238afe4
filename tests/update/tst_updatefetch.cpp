// SPDX-License-Identifier: MIT
// The updater's requests against a real server on 127.0.0.1: the size cap, the exact download
// size, time-outs, the redirect limit and the refusal of https-to-http redirects, and a window
// that keeps working while a request waits.
#include "Korvex.AutoUpdate.Fetch.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTimer>
#include <QtTest>

using namespace Korvex;

class TestUpdateFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The TLS server's certificate is the tests' own: trusted by this process only.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(TestHttpServer::certificate());
        QSslConfiguration::setDefaultConfiguration(conf);
        QVERIFY(m_http.listen());
        QVERIFY(m_https.listen());
    }

    void answers_data()
    {
        QTest::addColumn<TestRoute>("route");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        const QByteArray body = QByteArray(1000, 'a');
        QTest::newRow("plain answer") << TestRoute::of(200, body) << qint64(1 << 20) << false << true << "";
        QTest::newRow("answer at the cap")
            << TestRoute::of(200, QByteArray(1 << 20, 'b')) << qint64(1 << 20) << false << true << "";
        QTest::newRow("answer over 1 MiB")
            << TestRoute::of(200, QByteArray((1 << 20) + 1, 'b')) << qint64(1 << 20) << false << false
            << "larger than 1048576 bytes";
        QTest::newRow("HTTP error") << TestRoute::of(404, "missing") << qint64(1 << 20) << false << false
                                    << "";
        QTest::newRow("download of the announced size")
            << TestRoute::of(200, body) << qint64(1000) << true << true << "";
        QTest::newRow("download longer than announced") << TestRoute::of(200,
            body + 'x') << qint64(1000) << true << false << "larger than the announced 1000 bytes";
        QTest::newRow("download shorter than announced")
            << TestRoute::of(200, body.left(999)) << qint64(1000) << true << false
            << "after 999 of the announced 1000 bytes";
        TestRoute endless;
        endless.endless = true;
        QTest::newRow("endless download")
            << endless << qint64(3 << 20) << true << false << "larger than the announced";
        QTest::newRow("endless answer")
            << endless << qint64(1 << 20) << false << false << "larger than 1048576";
        TestRoute truncated = TestRoute::of(200, body);
        truncated.claimedLength = 5000;
        QTest::newRow("connection closed before the claimed length")
            << truncated << qint64(5000) << true << false << "";
    }
    void answers()
    {
        QFETCH(TestRoute, route);
        QFETCH(qint64, cap);
        QFETCH(bool, exact);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        const QString path = QStringLiteral("/answers/")
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        m_http.setRoute(path, route);
        TFetchLimits limits;
        limits.MaxBytes = cap;
        limits.ExactSize = exact;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const TFetchResult result = Fetch(m_manager, m_http.url(path), limits, exact ? &sink : nullptr);
        QCOMPARE(result.OK, ok);
        if (ok) {
            const QByteArray got = exact ? sink.data() : result.Body;
            QCOMPARE(got, route.body);
            QCOMPARE(result.SHA256, QCryptographicHash::hash(route.body, QCryptographicHash::Sha256).toHex());
        } else {
            QCOMPARE(result.ErrorClass, QStringLiteral("ENetworkError"));
            QVERIFY2(result.ErrorMessage.contains(error), qPrintable(result.ErrorMessage));
        }
    }

    void slowServers_data()
    {
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<QString>("error");
        // Bytes keep coming, but the whole answer takes far longer than the total limit.
        QTest::newRow("drips") << 200 << 5000 << "No complete answer within";
        // Nothing arrives for longer than the stall limit.
        QTest::newRow("stalls") << 3000 << 500 << "No answer for";
    }
    void slowServers()
    {
        QFETCH(int, dripMs);
        QFETCH(int, stallMs);
        QFETCH(QString, error);
        TestRoute drip = TestRoute::of(200, QByteArray(100, 'd'));
        drip.dripMs = dripMs;
        m_http.setRoute(QStringLiteral("/slow"), drip);
        TFetchLimits limits;
        limits.StallMs = stallMs;
        limits.TotalMs = 1500;
        const TFetchResult result = Fetch(m_manager, m_http.url(QStringLiteral("/slow")), limits);
        QVERIFY(!result.OK);
        QVERIFY2(result.ErrorMessage.contains(error), qPrintable(result.ErrorMessage));
    }

    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("ok");
        QTest::newRow("five redirects") << 5 << true;
        QTest::newRow("six redirects") << 6 << false;
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(bool, ok);
        const QString base = QStringLiteral("/hop%1/%2");
        for (int i = 0; i < hops; ++i) {
            TestRoute r;
            r.status = 302;
            r.location = m_http.url(base.arg(hops).arg(i + 1)).toEncoded();
            m_http.setRoute(base.arg(hops).arg(i), r);
        }
        m_http.setRoute(base.arg(hops).arg(hops), TestRoute::of(200, "arrived"));
        const TFetchResult result = Fetch(m_manager, m_http.url(base.arg(hops).arg(0)), TFetchLimits());
        QCOMPARE(result.OK, ok);
        if (ok)
            QCOMPARE(result.Body, QByteArray("arrived"));
    }

    void httpsWorksAndNeverFallsBackToHttp()
    {
        m_https.setRoute(QStringLiteral("/secure"), TestRoute::of(200, "secure"));
        TFetchResult result = Fetch(m_manager, m_https.url(QStringLiteral("/secure")), TFetchLimits());
        QVERIFY2(result.OK, qPrintable(result.ErrorMessage));
        QCOMPARE(result.Body, QByteArray("secure"));

        m_http.setRoute(QStringLiteral("/plain"), TestRoute::of(200, "replaced"));
        TestRoute down;
        down.status = 302;
        down.location = m_http.url(QStringLiteral("/plain")).toEncoded();
        m_https.setRoute(QStringLiteral("/down"), down);
        const int before = m_http.hits(QStringLiteral("/plain"));
        result = Fetch(m_manager, m_https.url(QStringLiteral("/down")), TFetchLimits());
        QVERIFY(!result.OK);
        QCOMPARE(m_http.hits(QStringLiteral("/plain")), before);
    }

    void onlyHttpAndHttps()
    {
        const TFetchResult result
            = Fetch(m_manager, QUrl(QStringLiteral("file:///etc/passwd")), TFetchLimits());
        QVERIFY(!result.OK);
        QVERIFY(result.Body.isEmpty());
    }

    // While a request waits, events keep being handled: the window repaints and takes input.
    void eventsRunWhileWaiting()
    {
        TestRoute drip = TestRoute::of(200, QByteArray(5, 'd'));
        drip.dripMs = 100;
        m_http.setRoute(QStringLiteral("/wait"), drip);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        const TFetchResult result = Fetch(m_manager, m_http.url(QStringLiteral("/wait")), TFetchLimits());
        QVERIFY(result.OK);
        QVERIFY(ticks > 5);
    }

    // Quitting the application ends a waiting request at once.
    void quitCancels()
    {
        TestRoute drip = TestRoute::of(200, QByteArray(100, 'd'));
        drip.dripMs = 1000;
        m_http.setRoute(QStringLiteral("/quit"), drip);
        QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
        QElapsedTimer clock;
        clock.start();
        const TFetchResult result = Fetch(m_manager, m_http.url(QStringLiteral("/quit")), TFetchLimits());
        QVERIFY(!result.OK);
        QCOMPARE(result.ErrorMessage, QStringLiteral("Cancelled"));
    }

private:
    TestHttpServer m_http { false };
    TestHttpServer m_https { true };
    QNetworkAccessManager m_manager;
};

QTEST_GUILESS_MAIN(TestUpdateFetch)
#include "tst_updatefetch.moc"
