// SPDX-License-Identifier: MIT
// The whole update with three real processes of the test build in a real X server, against a
// real server on 127.0.0.1: the installed program asks, the user says Yes, the installer puts
// the new version in place and the new version comes up with the picture and the settings the
// user had. A move that fails half-way puts the old program back and starts it; an install
// folder the user cannot write goes through the elevation stand-in.
#include "../e2e/XSession.h"
#include "Korvex.AutoUpdate.Journal.h"
#include "Korvex.FileFuncs.h"
#include "TestHttpServer.h"
#include "TestRelease.h"
#include "TestZip.h"
#include "TreeSnapshot.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

const QString kId = QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}");

QString versionOf(const QString& program)
{
    try {
        return Korvex::GetFileInfo(program).ProductVersion;
    } catch (...) {
        return {};
    }
}

} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

    XSession m_x;
    TestHttpServer m_server;

    struct Run
    {
        QTemporaryDir dir;
        QString path(const QString& name) const { return dir.filePath(name); }
        QString install() const { return path(QStringLiteral("install")); }
        QString program() const { return path(QStringLiteral("install/quorrel")); }
        QString log() const { return path(QStringLiteral("runtime/korvex/AutoUpdate/AutoUpdate.LOG")); }
        QString kept() const { return path(QStringLiteral("kept.LOG")); }
    };

    // Installs the test build as "quorrel" and publishes a release of it announcing version
    // 1.1.0.0, made of the files prepared in release/ (the program, or a ZIP of the folder).
    bool prepare(Run& run, bool zip)
    {
        QDir().mkpath(run.install());
        QDir().mkpath(run.path(QStringLiteral("runtime")));
        QFile::setPermissions(run.path(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!QFile::copy(QStringLiteral(QUORREL_TEST_BUILD), run.program()))
            return false;
        QDir().mkpath(run.path(QStringLiteral("release")));
        if (!copyWithVersion(
                run.program(), run.path(QStringLiteral("release/quorrel")), "1.0.3.0", "1.1.0.0"))
            return false;
        QString published = run.path(QStringLiteral("release/quorrel"));
        if (zip) {
            writeTestFile(run.path(QStringLiteral("release/share/quorrel/notes.txt")), "new notes");
            if (!zipFolder(run.path(QStringLiteral("release")), run.path(QStringLiteral("build.zip"))))
                return false;
            published = run.path(QStringLiteral("build.zip"));
        }
        QProcess tool;
        tool.start(QStringLiteral(QUORREL_RELEASE_TOOL),
            { QStringLiteral("--key"), testKeyPath("test-signing-key.pem"), QStringLiteral("--id"), kId,
                QStringLiteral("--version"), QStringLiteral("1.1.0.0"), QStringLiteral("--file"), published,
                QStringLiteral("--out"), run.path(QStringLiteral("site")) });
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return false;
        m_server.serveFolder(QStringLiteral("/"), run.path(QStringLiteral("site")));

        // The user's settings: the download address, and a scale of their own.
        QSettings settings(run.path(QStringLiteral("config/Korvex/quorrel.conf")), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("AutoUpdate/BaseURL"), m_server.url(QStringLiteral("/")).toString());
        settings.setValue(QStringLiteral("CONFIG/Scale"), QStringLiteral("70"));
        settings.sync();
        return QFile::copy(QStringLiteral(QUORREL_SAMPLE), run.path(QStringLiteral("my picture.png")));
    }

    // unprivileged: when the tests run as root (who may write any folder), the program runs
    // as "nobody", over a run folder handed to that user, so that a read-only install folder
    // really needs the elevation.
    std::unique_ptr<QProcess> launch(Run& run, const QStringList& extraEnv = {}, bool unprivileged = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("Logging"), QStringLiteral("TRUE"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& item : extraEnv)
            env.insert(item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(run.path(QString()));
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // A relative picture name with a blank, as a user types it.
        if (unprivileged && ::geteuid() == 0) {
            env.insert(QStringLiteral("HOME"), run.path(QStringLiteral("config")));
            process->setProcessEnvironment(env);
            process->start(QStringLiteral("setpriv"),
                { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), run.program(), QStringLiteral("my picture.png") });
        } else {
            process->start(run.program(), { QStringLiteral("my picture.png") });
        }
        if (!process->waitForStarted(5000))
            return {};
        return process;
    }

    // The first window whose title matches and that belongs to another process than skip.
    QString window(const QString& title, qint64 skipPid = 0) const
    {
        for (const QString& w : m_x.xdotool({ QStringLiteral("search"), QStringLiteral("--name"), title })
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (m_x.xdotool({ QStringLiteral("getwindowpid"), w }).toLongLong() != skipPid)
                return w;
        return {};
    }

    // Answers the offer: Yes is its default button.
    bool acceptOffer(Run& run)
    {
        if (!QTest::qWaitFor([&] { return !window(QStringLiteral("^Confirm$")).isEmpty(); }, 30000))
            return false;
        // The log outlives P3's clean-up under this second name.
        ::link(QFile::encodeName(run.log()).constData(), QFile::encodeName(run.kept()).constData());
        m_x.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"),
            window(QStringLiteral("^Confirm$")), QStringLiteral("key"), QStringLiteral("Return") });
        return true;
    }

    QString keptLog(const Run& run) const
    {
        QFile f(run.kept());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The program the main window with that caption part runs.
    QString programOfWindow(const QString& w) const
    {
        const QString pid = m_x.xdotool({ QStringLiteral("getwindowpid"), w });
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    }

    void closeWindowOf(const QString& w)
    {
        const qint64 pid = m_x.xdotool({ QStringLiteral("getwindowpid"), w }).toLongLong();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))
                || QFile(QStringLiteral("/proc/%1/stat").arg(pid)).open(QIODevice::ReadOnly) == false,
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_x.start())
            QFAIL(qPrintable(m_x.Error()));
        QVERIFY(m_server.listen());
    }

    void updateRunsTheNewVersion_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::addColumn<bool>("readOnlyInstall");
        QTest::newRow("plain program") << false << false;
        QTest::newRow("ZIP with folders") << true << false;
        QTest::newRow("install folder needs elevation") << false << true;
    }
    void updateRunsTheNewVersion()
    {
        QFETCH(bool, zip);
        QFETCH(bool, readOnlyInstall);
        Run run;
        QVERIFY(prepare(run, zip));
        QStringList env;
        if (readOnlyInstall) {
            // The stand-in for pkexec grants what root would have: the right to write the folder.
            const QString standIn = run.path(QStringLiteral("pkexec"));
            QVERIFY(writeTestFile(
                standIn, ("#!/bin/sh\nchmod u+w '" + run.install() + "'\nexec \"$@\"\n").toUtf8()));
            QFile::setPermissions(standIn, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (::geteuid() == 0) {
                QProcess chown;
                chown.start(QStringLiteral("chown"),
                    { QStringLiteral("-R"), QStringLiteral("65534:65534"), run.path(QString()) });
                QVERIFY(chown.waitForFinished() && chown.exitCode() == 0);
                QFile::setPermissions(run.path(QString()),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
            }
            QFile::setPermissions(run.install(),
                QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                    | QFileDevice::ExeOther);
            env << QStringLiteral("KORVEX_TEST_ELEVATION=") + standIn;
        }
        auto p1 = launch(run, env, readOnlyInstall);
        QVERIFY(p1);
        QVERIFY(acceptOffer(run));
        // P1 closes the normal way and ends (the server runs in this process: wait with events).
        QTRY_VERIFY_WITH_TIMEOUT(p1->state() == QProcess::NotRunning, 60000);
        QCOMPARE(p1->exitCode(), 0);
        QString p3;
        QVERIFY(QTest::qWaitFor(
            [&] { return !(p3 = window(QStringLiteral("Quorrel v1\\.10 .* - my picture\\.png"))).isEmpty(); },
            60000));
        QCOMPARE(programOfWindow(p3), run.program());
        QCOMPARE(versionOf(run.program()), QStringLiteral("1.1.0.0"));
        if (zip)
            QCOMPARE(treeSnapshot(run.install()).value(QStringLiteral("share/quorrel/notes.txt")),
                QByteArray("new notes"));
        // Nothing of the installer is left beside the program.
        for (const QString& name : QDir(run.install()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.contains(QLatin1String("update")), qPrintable(name));
        const QString log = keptLog(run);
        for (const char* entry : { "Terminating 1", "AUTOUPDATE detected", "Terminating 2", "Moving \"" })
            QVERIFY2(log.contains(QLatin1String(entry)), qPrintable(log));
        if (readOnlyInstall)
            QVERIFY2(log.contains(QStringLiteral(" as administrator")), qPrintable(log));
        closeWindowOf(p3);
        QSettings settings(run.path(QStringLiteral("config/Korvex/quorrel.conf")), QSettings::NativeFormat);
        QCOMPARE(settings.value(QStringLiteral("CONFIG/Scale")).toString(), QStringLiteral("70"));
        QCOMPARE(settings.value(QStringLiteral("AutoUpdate/BaseURL")).toString(),
            m_server.url(QStringLiteral("/")).toString());
    }

    // A file of the release that clashes with a different file of the install: the move fails
    // half-way, every file goes back, and the old program starts again.
    void failedMoveStartsTheOldProgram()
    {
        Run run;
        QVERIFY(writeTestFile(
            run.path(QStringLiteral("install/share/quorrel/notes.txt")), "old notes, a different size"));
        QVERIFY(prepare(run, true));
        const QMap<QString, QByteArray> before = treeSnapshot(run.install());
        auto p1 = launch(run);
        QVERIFY(p1);
        QVERIFY(acceptOffer(run));
        QTRY_VERIFY_WITH_TIMEOUT(p1->state() == QProcess::NotRunning, 60000);
        QString old;
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !(
                    old = window(QStringLiteral("Quorrel v1\\.03 .* - my picture\\.png"), p1->processId()))
                            .isEmpty();
            },
            60000));
        QCOMPARE(treeSnapshot(run.install()), before);
        const QString log = keptLog(run);
        QVERIFY2(log.contains(QStringLiteral("Move failed: ")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Update rolled back")), qPrintable(log));
        closeWindowOf(old);
    }

    // A release that is not what was signed: the user is told, nothing is started, and the
    // installed program goes on running unchanged.
    void tamperedReleaseChangesNothing_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::newRow("a changed byte in the download") << "byte";
        QTest::newRow("an archive reaching out with \"..\"") << "dotdot";
    }
    void tamperedReleaseChangesNothing()
    {
        QFETCH(QString, tamper);
        Run run;
        QVERIFY(prepare(run, false));
        const QString download = run.path(QStringLiteral("site/Download.asp"));
        if (tamper == QLatin1String("byte")) {
            QFile f(download);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            const char c = f.peek(1).at(0);
            f.write(QByteArray(1, char(c ^ 1)));
        } else {
            // Signed as it is: the archive itself is the attack.
            const QString zip = run.path(QStringLiteral("evil.zip"));
            QVERIFY(
                writeZip(zip, { { "quorrel", "x", 0100755 }, { "../../install/quorrel", "evil", 0100755 } }));
            QProcess tool;
            tool.start(QStringLiteral(QUORREL_RELEASE_TOOL),
                { QStringLiteral("--key"), testKeyPath("test-signing-key.pem"), QStringLiteral("--id"), kId,
                    QStringLiteral("--version"), QStringLiteral("1.1.0.0"), QStringLiteral("--file"), zip,
                    QStringLiteral("--out"), run.path(QStringLiteral("site")) });
            QVERIFY(tool.waitForFinished(60000) && tool.exitCode() == 0);
        }
        const QMap<QString, QByteArray> before = treeSnapshot(run.install());
        auto p1 = launch(run);
        QVERIFY(p1);
        QVERIFY(acceptOffer(run));
        QString box;
        QVERIFY(QTest::qWaitFor([&] { return !(box = window(QStringLiteral("^Error$"))).isEmpty(); }, 30000));
        m_x.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), box, QStringLiteral("key"),
            QStringLiteral("Return") });
        QTRY_VERIFY_WITH_TIMEOUT(window(QStringLiteral("^Error$")).isEmpty(), 10000);
        QCOMPARE(p1->state(), QProcess::Running);
        QCOMPARE(treeSnapshot(run.install()), before);
        QVERIFY(!keptLog(run).contains(QStringLiteral("Terminating 1")));
        QVERIFY(!window(QStringLiteral("Quorrel v1\\.03 .* - my picture\\.png")).isEmpty());
        p1->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(p1->state() == QProcess::NotRunning, 10000);
    }

    // An installer that died half-way (here: the machine went down after two files): the next
    // start of the program puts the install back as it was before anything else, and runs.
    void nextStartUndoesADeadInstaller()
    {
        Run run;
        QVERIFY(writeTestFile(run.path(QStringLiteral("install/share/notes.txt")), "old notes"));
        QVERIFY(prepare(run, false));
        const QMap<QString, QByteArray> before = treeSnapshot(run.install());
        QVERIFY(writeTestFile(run.path(QStringLiteral("new/lib.so")), "new library"));
        const QString journalPath
            = Korvex::TInstallJournal::PathFor(run.install(), QStringLiteral("quorrel"));
        {
            Korvex::TInstallJournal journal;
            QVERIFY(journal.Begin(journalPath));
            QVERIFY(journal.PlaceFile(run.path(QStringLiteral("release/quorrel")), run.program(), true));
            QVERIFY(journal.PlaceFile(
                run.path(QStringLiteral("new/lib.so")), run.path(QStringLiteral("install/lib.so")), false));
        }
        QCOMPARE(versionOf(run.program()), QStringLiteral("1.1.0.0"));
        QSettings settings(run.path(QStringLiteral("config/Korvex/quorrel.conf")), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("CONFIG/AutoUpdate"), QStringLiteral("0"));
        settings.sync();
        auto program = launch(run);
        QVERIFY(program);
        QString w;
        QVERIFY(QTest::qWaitFor(
            [&] { return !(w = window(QStringLiteral("Quorrel v1\\.03 .* - my picture\\.png"))).isEmpty(); },
            30000));
        QVERIFY(!QFileInfo::exists(journalPath));
        QCOMPARE(treeSnapshot(run.install()), before);
        closeWindowOf(w);
    }
};

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_e2e_update.moc"
