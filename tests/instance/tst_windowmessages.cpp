// SPDX-License-Identifier: MIT
// Window handles and messages between processes: the handle and its socket, SendMessage to a
// window of this process and of another, the wire format as a foreign client writes it,
// WM_COPYDATA records, the sender's time-out, PostMessage.
#include "HelperProcess.h"
#include "WindowMessages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

using namespace Platform;

namespace {

QByteArray u32(quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    return QByteArray(le, 4);
}

// Writes raw bytes to a window's socket as a foreign program would; the answer's bytes.
QByteArray rawExchange(HWND window, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(TWindowEndpoint::SocketPath(window));
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    const bool ended = QTest::qWaitFor(
        [&] { return socket.bytesAvailable() >= 4 || socket.state() != QLocalSocket::ConnectedState; }, 5000);
    return ended ? socket.readAll() : QByteArray("no end");
}

} // namespace

class TestWindowMessages : public QObject
{
    Q_OBJECT

    HelperProcess m_echo;
    HWND m_echoHandle = 0;

    QString lastCopyData()
    {
        const QStringList lines = m_echo.lines();
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->startsWith(QLatin1String("copydata ")))
                return it->mid(9);
        return {};
    }
    int copyDataCount()
    {
        int n = 0;
        for (const QString& line : m_echo.lines())
            n += line.startsWith(QLatin1String("copydata ")) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_echo.start({ QStringLiteral("echo") }));
        const QString line = m_echo.waitForLine(QStringLiteral("handle "));
        QVERIFY2(!line.isEmpty(), "the echo window did not come up");
        bool ok = false;
        m_echoHandle = line.mid(7).toUInt(&ok, 16);
        QVERIFY(ok && m_echoHandle != 0);
    }

    void handleNamesAPrivateSocket()
    {
        TWindowEndpoint window({});
        QVERIFY(window.Handle() != 0);
        const QString path = TWindowEndpoint::SocketPath(window.Handle());
        QVERIFY2(
            QRegularExpression(QStringLiteral("/wnd/[0-9A-F]{8}$")).match(path).hasMatch(), qPrintable(path));
        QVERIFY(QFileInfo(path).exists());
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(TWindowEndpoint::SocketDir()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QVERIFY(IsOwnWindow(window.Handle()));
    }

    void windowsHaveDistinctHandles()
    {
        TWindowEndpoint a({});
        TWindowEndpoint b({});
        QVERIFY(a.Handle() != b.Handle());
    }

    void recreationTakesANewHandleAndDropsTheOld()
    {
        TWindowEndpoint window([](TMessage& m) { m.Result = 42; });
        const HWND old = window.Handle();
        const QString oldPath = TWindowEndpoint::SocketPath(old);
        window.Recreate();
        QVERIFY(window.Handle() != 0);
        QVERIFY(window.Handle() != old);
        QVERIFY(!QFileInfo::exists(oldPath));
        QVERIFY(!IsOwnWindow(old));
        QCOMPARE(SendMessage(old, 0x8007, 1, 2), LRESULT(0));
        QCOMPARE(SendMessage(window.Handle(), 0x8007, 1, 2), LRESULT(42));
    }

    void closedWindowRemovesItsSocket()
    {
        QString path;
        {
            TWindowEndpoint window({});
            path = TWindowEndpoint::SocketPath(window.Handle());
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    void ownWindowGetsTheMessageAtOnce()
    {
        TMessage seen;
        TWindowEndpoint window([&](TMessage& m) {
            seen = m;
            m.Result = 0x1234;
        });
        QCOMPARE(SendMessage(window.Handle(), 0x8007, 5, 6), LRESULT(0x1234));
        QCOMPARE(seen.Msg, UINT(0x8007));
        QCOMPARE(seen.WParam, WPARAM(5));
        QCOMPARE(seen.LParam, LPARAM(6));
    }

    void messagesReachAnotherProcess_data()
    {
        QTest::addColumn<quint32>("msg");
        QTest::addColumn<quint32>("wParam");
        QTest::addColumn<quint32>("lParam");
        QTest::newRow("handshake") << 0x8007U << 0xC000U << 0x6FD94D71U;
        QTest::newRow("zeros") << 0x8007U << 0U << 0U;
        QTest::newRow("all bits") << 0x0400U << 0xFFFFFFFFU << 0x80000000U;
    }
    void messagesReachAnotherProcess()
    {
        QFETCH(quint32, msg);
        QFETCH(quint32, wParam);
        QFETCH(quint32, lParam);
        QCOMPARE(quint32(SendMessage(m_echoHandle, msg, wParam, lParam)), msg ^ wParam ^ lParam);
    }

    void copyDataCarriesItsBytes_data()
    {
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("text") << 0x4B51524CU << QByteArray("quorrel \"/tmp/a b.png\"");
        QTest::newRow("UTF-8") << 1U << QString::fromUtf8("Bild ü €.png").toUtf8();
        QTest::newRow("empty") << 0U << QByteArray();
    }
    void copyDataCarriesItsBytes()
    {
        QFETCH(quint32, key);
        QFETCH(QByteArray, data);
        COPYDATASTRUCT record;
        record.dwData = key;
        record.cbData = quint32(data.size());
        record.lpData = data.constData();
        const int before = copyDataCount();
        SendMessage(m_echoHandle, WM_COPYDATA, 7, reinterpret_cast<LPARAM>(&record));
        // Handled before the sender returns.
        QCOMPARE(copyDataCount(), before + 1);
        QCOMPARE(lastCopyData(),
            QStringLiteral("%1 %2").arg(key, 8, 16, QLatin1Char('0')).arg(QString::fromLatin1(data.toHex())));
    }

    // The frame as the wire format describes it, written byte by byte by a foreign client.
    void wireFormatByHand()
    {
        const QByteArray answer = rawExchange(m_echoHandle, u32(0x8007) + u32(0x10) + u32(0x01) + u32(0));
        QCOMPARE(answer, u32(0x8007 ^ 0x10 ^ 0x01));
        const QByteArray data("abc");
        const QByteArray copy = rawExchange(
            m_echoHandle, u32(WM_COPYDATA) + u32(0) + u32(0) + u32(8 + 3) + u32(0xABCD) + u32(3) + data);
        QCOMPARE(copy.size(), 4);
        QCOMPARE(lastCopyData(), QStringLiteral("0000abcd 616263"));
    }

    void copyDataWithWrongLengthHasNoRecord_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("short header") << QByteArray("abc");
        QTest::newRow("count too big") << u32(1) + u32(10) + QByteArray("abc");
        QTest::newRow("count too small") << u32(1) + u32(1) + QByteArray("abc");
    }
    void copyDataWithWrongLengthHasNoRecord()
    {
        QFETCH(QByteArray, payload);
        rawExchange(
            m_echoHandle, u32(WM_COPYDATA) + u32(0) + u32(0) + u32(quint32(payload.size())) + payload);
        QCOMPARE(lastCopyData(), QStringLiteral("none"));
    }

    void oversizedFrameIsDropped()
    {
        const QByteArray answer
            = rawExchange(m_echoHandle, u32(0x8007) + u32(1) + u32(1) + u32(MaxMessagePayload + 1));
        QCOMPARE(answer, QByteArray());
        // The window still serves others.
        QCOMPARE(quint32(SendMessage(m_echoHandle, 0x8007, 1, 0)), 0x8006U);
    }

    void unknownWindowAnswersZero()
    {
        QCOMPARE(SendMessage(0, 0x8007, 1, 1), LRESULT(0));
        TWindowEndpoint window({});
        HWND unused = window.Handle() ^ 0x5A5A5A5AU;
        QCOMPARE(SendMessage(unused, 0x8007, 1, 1), LRESULT(0));
    }

    // A window that takes the connection but never answers: the sender gives up and reads 0.
    void silentWindowTimesOut()
    {
        const HWND silent = 0x0BADF00D;
        QLocalServer server;
        QVERIFY(server.listen(TWindowEndpoint::SocketPath(silent)));
        QCOMPARE(SendMessageTimeout(silent, 0x8007, 1, 1, 300), LRESULT(0));
    }

    void postMessageIsQueuedForOwnWindow()
    {
        int delivered = 0;
        TWindowEndpoint window([&](TMessage& m) {
            if (m.Msg == 0x8007 && m.WParam == 0 && m.LParam == 0)
                ++delivered;
        });
        QVERIFY(PostMessage(window.Handle(), 0x8007, 0, 0));
        QCOMPARE(delivered, 0);
        QVERIFY(QTest::qWaitFor([&] { return delivered == 1; }, 5000));
    }

    void postMessageToAnotherProcessIsRefused() { QVERIFY(!PostMessage(m_echoHandle, 0x8007, 0, 0)); }
};

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    usePrivateRuntime(runtime.path());
    QCoreApplication app(argc, argv);
    TestWindowMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowmessages.moc"
