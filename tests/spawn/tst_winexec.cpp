// SPDX-License-Identifier: MIT
// WinExecAndWait with real child processes: exit codes, not waiting, the time-out, a child
// that writes a lot, missing programs and arguments that must arrive whole.
#include "Korvex.Spawn.h"
#include "LastError.h"
#include "SpawnTest.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <unistd.h>

using namespace Korvex;

namespace {

// Where a descriptor of a process leads, as the system names it ("/dev/null", "pipe:[...]").
QByteArray descriptorTarget(const QString& process, int fd)
{
    char target[4096];
    const QByteArray link = QStringLiteral("/proc/%1/fd/%2").arg(process).arg(fd).toLocal8Bit();
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    return size > 0 ? QByteArray(target, size) : QByteArray();
}

} // namespace

class tst_WinExec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { catchTraces(); }

    void exitCodes_data()
    {
        QTest::addColumn<int>("code");
        for (const int code : { 0, 1, 42, 255 })
            QTest::addRow("%d", code) << code;
    }
    void exitCodes()
    {
        QFETCH(int, code);
        QCOMPARE(WinExecAndWait(kHelper, QStringLiteral("exit %1").arg(code), false, true, 30000), code);
        QCOMPARE(traces(), QStringList { kHelper + QStringLiteral(" exit %1").arg(code) });
    }

    void winExecUsesTheGlobalTimeOut()
    {
        const quint32 saved = TimeOutValue;
        TimeOutValue = 200;
        const qint32 result = WinExec(kHelper, QStringLiteral("sleep 30000"), false, true);
        TimeOutValue = saved;
        QCOMPARE(result, StalledProcessResult);
    }

    void notWaitingGivesTheProcessId()
    {
        const qint32 pid = WinExecAndWait(kHelper, QStringLiteral("sleep 3000"), false, false, 100);
        QVERIFY(pid > 0);
        // The id is the running helper's, not an exit code or an intermediate process's. Until
        // the child has replaced itself with the helper, it still shows this suite's arguments.
        const auto thirdArgument = [pid] {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().split('\0').value(2) : QByteArray("gone");
        };
        QTRY_COMPARE(thirdArgument(), QByteArray("3000"));
    }

    // Shown (a graphical program, or no time-out) it shares this process's output; hidden it
    // writes to /dev/null.
    void shownOrHidden_data()
    {
        QTest::addColumn<bool>("graphical");
        QTest::addColumn<uint>("timeOut");
        QTest::addColumn<bool>("shown");
        QTest::newRow("graphical") << true << 1000u << true;
        QTest::newRow("no time-out") << false << 0u << true;
        QTest::newRow("hidden") << false << 1000u << false;
    }
    void shownOrHidden()
    {
        QFETCH(bool, graphical);
        QFETCH(uint, timeOut);
        QFETCH(bool, shown);
        // Short: a shown child holds the test's output open while it runs.
        const qint32 pid = WinExecAndWait(kHelper, QStringLiteral("sleep 1000"), graphical, false, timeOut);
        QVERIFY(pid > 0);
        // The child sets its output up between its start and the helper's.
        QTRY_COMPARE(descriptorTarget(QString::number(pid), 1),
            shown ? descriptorTarget(QStringLiteral("self"), 1) : QByteArray("/dev/null"));
    }

    void stalledProcessIsTerminated()
    {
        const qint32 result = WinExecAndWait(kHelper, QStringLiteral("sleep 60000"), false, true, 300);
        QCOMPARE(result, StalledProcessResult);
        QCOMPARE(traces().last(),
            QStringLiteral("Terminating stalled process ") + kHelper + QStringLiteral(" sleep 60000"));
    }

    // Hidden, the child's output must go somewhere that never fills up.
    void chattyChildFinishes()
    {
        QCOMPARE(WinExecAndWait(kHelper, QStringLiteral("flood 8388608"), false, true, 120000), 0);
    }

    void failuresGiveMinusTheErrorCode_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("error");
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/program") << ENOENT;
        QTest::newRow("missing bare name") << QStringLiteral("no-such-program-here") << ENOENT;
        QTest::newRow("not executable") << QStringLiteral("PLAIN_FILE") << EACCES;
    }
    void failuresGiveMinusTheErrorCode()
    {
        QFETCH(QString, program);
        QFETCH(int, error);
        QTemporaryDir dir;
        if (program == QLatin1String("PLAIN_FILE")) {
            // A file without any execute bit: refused even to root.
            program = dir.filePath(QStringLiteral("notes.txt"));
            QFile plain(program);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("echo not a program\n");
        }
        Platform::SetLastError(0);
        QCOMPARE(WinExecAndWait(program, QString(), false, true, 1000), -error);
        QCOMPARE(Platform::GetLastError(), quint32(error));
    }

    void argumentsArriveWhole_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blanks") << QStringLiteral("\"my picture.png\" second")
                                << QStringList { "my picture.png", "second" };
        QTest::newRow("quotes") << QStringLiteral("\"say \"\"hi\"\"\"") << QStringList { "say \"hi\"" };
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße\t✓.png") << QStringList { "Grüße", "✓.png" };
        QTest::newRow("leading dash") << QStringLiteral("-rf \"--x y\"") << QStringList { "-rf", "--x y" };
        QTest::newRow("empty argument") << QStringLiteral("a \"\" b") << QStringList { "a", "", "b" };
        QTest::newRow("shell characters")
            << QStringLiteral("$(id) `id` ;|&>") << QStringList { "$(id)", "`id`", ";|&>" };
    }
    void argumentsArriveWhole()
    {
        QFETCH(QString, params);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("args.json"));
        QCOMPARE(
            WinExecAndWait(kHelper, QStringLiteral("args ") + JoinParams({ out }) + QLatin1Char(' ') + params,
                false, true, 30000),
            0);
        QCOMPARE(readStrings(out), expected);
        QCOMPARE(SplitParams(JoinParams(expected)), expected);
    }
};

QTEST_GUILESS_MAIN(tst_WinExec)
#include "tst_winexec.moc"
