// SPDX-License-Identifier: MIT
// ShellExec with the desktop's opener, pkexec and the browser replaced by recording stand-ins
// on PATH, and the watcher thread on real processes (also on one that is not our child).
#include "Exceptions.h"
#include "Korvex.Spawn.h"
#include "LastError.h"
#include "Processes.h"
#include "RuntimeDir.h"
#include "SpawnTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>

using namespace Korvex;

using Records = QList<QStringList>;

class tst_ShellExec : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_record;

    void link(const QString& name) { QVERIFY(QFile::link(kHelper, QDir(m_bin).filePath(name))); }
    Records records() const
    {
        Records result;
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList entry;
            for (const QJsonValue& value : QJsonDocument::fromJson(line).array())
                entry.append(value.toString());
            result.append(entry);
        }
        return result;
    }
    QString document(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_bin));
        m_record = m_dir.filePath(QStringLiteral("record.jsonl"));
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        Platform::SetRuntimeDir(runtime);
        link(QStringLiteral("xdg-open"));
        link(QStringLiteral("pkexec"));
        link(QStringLiteral("recorder"));
        qputenv("PATH", (m_bin + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
        qputenv("SPAWN_RECORD", m_record.toLocal8Bit());
        qputenv("DISPLAY", ":77");
    }
    void init()
    {
        catchTraces();
        QFile::remove(m_record);
        ShellExecVerb.clear();
    }

    void documentsGoToTheDesktopOpener_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : { "my picture.png", "-leading dash.png", "Grüße \"quoted\".jpg" })
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void documentsGoToTheDesktopOpener()
    {
        QFETCH(QString, name);
        const QString path = document(name);
        QVERIFY(!path.isEmpty());
        // Relative to the current folder, as a user gives it.
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        const bool opened = ShellExec(QStringLiteral("open"), name, QString(), {}, nullptr);
        QDir::setCurrent(old);
        QVERIFY(opened);
        // The absolute path, so that no name is ever read as an option.
        QTRY_COMPARE(records(), (Records { { "xdg-open", path } }));
    }

    void openFormTakesTheDocumentFromTheParameters()
    {
        const QString path = document(QStringLiteral("picture.png"));
        QVERIFY(ShellExec(QStringLiteral("open"), path));
        QTRY_COMPARE(records(), (Records { { "xdg-open", path } }));
        QCOMPARE(traces(), QStringList { QStringLiteral("Executing ") + path });
    }

    void programsRunWithTheirParameters()
    {
        QVERIFY(ShellExec(QStringLiteral("recorder"), QStringLiteral("\"two words\" -x")));
        QTRY_COMPARE(records(), (Records { { "recorder", "two words", "-x" } }));
        QCOMPARE(traces(), QStringList { QStringLiteral("Executing recorder \"two words\" -x") });
    }

    void verbIsUsedOnce()
    {
        ShellExecVerb = QStringLiteral("runas");
        QVERIFY(ShellExec(QStringLiteral("recorder"), QStringLiteral("a"), {}, nullptr, nullptr));
        QVERIFY(ShellExecVerb.isEmpty());
        QVERIFY(ShellExec(QStringLiteral("recorder"), QStringLiteral("b"), {}, nullptr, nullptr));
        const QString recorder = QDir(m_bin).filePath(QStringLiteral("recorder"));
        QTRY_COMPARE(records().size(), 2);
        Records got = records();
        std::sort(got.begin(), got.end());
        QCOMPARE(got, (Records { { "pkexec", recorder, "a" }, { "recorder", "b" } }));
    }

    void runasHandsTheSessionOver()
    {
        QFile::remove(ElevationSessionFile());
        QVERIFY(ShellExec(QStringLiteral("runas"), QStringLiteral("recorder"), QString(), {}, nullptr));
        QTRY_COMPARE(records().size(), 1);
        QFile session(ElevationSessionFile());
        QVERIFY(session.open(QIODevice::ReadOnly));
        QVERIFY(session.readAll().split('\n').contains("DISPLAY=:77"));
        // Nobody but its owner (and root) may read it.
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(session.permissions() & others, QFileDevice::Permissions());
    }

    // Web addresses: (verb, file, parameters) and what the stand-ins saw, or the error.
    void webAddresses_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("opened");
        const QString http = QStringLiteral("http://example.invalid/a b");
        const QString https = QStringLiteral("https://example.invalid/x");
        QTest::newRow("http") << QString() << http << QString() << true << http;
        QTest::newRow("https") << QString() << https << QString() << true << https;
        QTest::newRow("xopen without Firefox")
            << QStringLiteral("xopen") << http << QString() << false << QString();
        QTest::newRow("upper-case scheme")
            << QStringLiteral("xopen") << QStringLiteral("HTTP://example.invalid/") << QString() << false
            << QString();
        QTest::newRow("https with parameters")
            << QStringLiteral("xopen") << https << QStringLiteral("a=b") << false << QString();
    }
    void webAddresses()
    {
        QFETCH(QString, verb);
        QFETCH(QString, file);
        QFETCH(QString, params);
        QFETCH(bool, result);
        QFETCH(QString, opened);
        Platform::SetLastError(0);
        QCOMPARE(ShellExec(verb, file, params, {}, nullptr), result);
        if (result) {
            QTRY_COMPARE(records(), (Records { { "xdg-open", opened } }));
            return;
        }
        // The shell saw the verb unchanged and knows no such verb.
        QCOMPARE(Platform::GetLastError(), quint32(EOPNOTSUPP));
        QCOMPARE(traces().last(), QStringLiteral("Error 0000005F (Operation not supported)"));
        QVERIFY(records().isEmpty());
    }

    // After the test without Firefox, which found none and so cached nothing.
    void xopenStartsFirefoxDirectly()
    {
        link(QStringLiteral("firefox"));
        THandle handle = -5;
        const QString address = QStringLiteral("http://example.invalid/a b");
        QVERIFY(ShellExec(QStringLiteral("xopen"), address, QString(), {}, nullptr, nullptr, handle));
        QCOMPARE(handle, 0);
        QTRY_COMPARE(records(), (Records { { "firefox", address } }));
        QCOMPARE(FireFox(), QDir(m_bin).filePath(QStringLiteral("firefox")));
    }

    void failureSetsTheLastError_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/program");
        QTest::newRow("missing bare name") << QStringLiteral("no-such-program-here");
    }
    void failureSetsTheLastError()
    {
        QFETCH(QString, file);
        QVERIFY(!ShellExec(file, QString()));
        QCOMPARE(Platform::GetLastError(), quint32(ENOENT));
        QCOMPARE(traces(),
            (QStringList { QStringLiteral("Executing ") + file,
                QStringLiteral("Error 00000002 (No such file or directory)") }));
    }

    void missingOpenerFails()
    {
        const QString path = document(QStringLiteral("picture.png"));
        const QByteArray path0 = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        const bool opened = ShellExec(QStringLiteral("open"), path);
        qputenv("PATH", path0);
        QVERIFY(!opened);
        QCOMPARE(Platform::GetLastError(), quint32(ENOENT));
    }

    void eventReportsStartAndEndOnTheUiThread()
    {
        QList<TSpawnArgs> reports;
        QList<QObject*> senders;
        bool onUiThread = true;
        QObject sender;
        const TSpawnEvent event = [&](QObject* from, const TSpawnArgs& args) {
            onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            reports.append(args);
            senders.append(from);
        };
        THandle handle = 0;
        QVERIFY(ShellExec(QString(), kHelper, QStringLiteral("exit 3"), event, &sender, nullptr, handle));
        QVERIFY(handle > 0);
        QTRY_COMPARE(reports.size(), 2);
        QVERIFY(onUiThread);
        QCOMPARE(reports[0].Action, saStarted);
        QCOMPARE(reports[0].ExitCode, -1);
        QCOMPARE(reports[1].Action, saEnded);
        QCOMPARE(reports[1].ExitCode, 3);
        QCOMPARE(reports[1].FileName, kHelper);
        QCOMPARE(reports[1].Handle, handle);
        QCOMPARE(senders, (QList<QObject*> { &sender, &sender }));
    }

    void flagIsSetWhenTheProcessEnds()
    {
        std::atomic_bool ended { true };
        THandle handle = 0;
        QVERIFY(ShellExec(QString(), kHelper, QStringLiteral("sleep 300"), {}, nullptr, &ended, handle));
        QVERIFY(handle > 0);
        QTRY_VERIFY(ended.load());
    }

    void eventAndFlagTogetherAreRefused()
    {
        std::atomic_bool ended { false };
        THandle handle = 0;
        const TSpawnEvent event = [](QObject*, const TSpawnArgs&) {};
        try {
            ShellExec(QString(), kHelper, QStringLiteral("exit 0"), event, nullptr, &ended, handle);
            QFAIL("no assertion failed");
        } catch (const Platform::EAssertionFailed& e) {
            QCOMPARE(e.Message(), QStringLiteral("ShellExec called with both Event and EndedFlag!"));
        }
        QCOMPARE(handle, 0);
    }

    void waitThreadLearnsTheEndOfAProcessNotOurChild()
    {
        QProcess starter;
        starter.start(kHelper, { QStringLiteral("orphan"), QStringLiteral("500") });
        QVERIFY(starter.waitForFinished(10000));
        const qint64 pid = starter.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(pid > 0);
        const int handle = Platform::OpenProcess(pid);
        QVERIFY(handle > 0);
        QList<TSpawnArgs> reports;
        QObject* sender = nullptr;
        auto* thread = new TWaitThread(
            QStringLiteral("orphan"), handle,
            [&](QObject* from, const TSpawnArgs& args) {
                reports.append(args);
                sender = from;
            },
            nullptr);
        QTRY_COMPARE(reports.size(), 2);
        QCOMPARE(reports[1].Action, saEnded);
        // Only the parent learns an exit code.
        QCOMPARE(reports[1].ExitCode, -1);
        QCOMPARE(sender, static_cast<QObject*>(thread));
    }
};

QTEST_GUILESS_MAIN(tst_ShellExec)
#include "tst_shellexec.moc"
