// SPDX-License-Identifier: MIT
// The whole update with three real processes of the test build in a real X server, against a
// real server on 127.0.0.1: the installed program asks, the user says Yes, the installer puts
// the new version in place and the new version comes up with the picture and the settings the
// user had, from an install folder of any name. An update that installs nothing (a move that
// fails half-way, a folder the user may not change and no rights given) leaves the old program
// as it was and starts it, which tells the user; an install folder the user cannot write goes
// through the elevation stand-in.
#include "../e2e/XSession.h"
#include "Korvex.AutoUpdate.Journal.h"
#include "Korvex.FileFuncs.h"
#include "TestHttpServer.h"
#include "TestJournal.h"
#include "TestRelease.h"
#include "TestZip.h"
#include "TreeSnapshot.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

const QString kId = QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}");

bool setFileTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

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
        QString installName = QStringLiteral("install");
        QString path(const QString& name) const { return dir.filePath(name); }
        QString install() const { return path(installName); }
        QString program() const { return install() + QStringLiteral("/quorrel"); }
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
            // Unless the case has put its own notes there.
            if (!QFileInfo::exists(run.path(QStringLiteral("release/share/quorrel/notes.txt"))))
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

    // With a read-only install folder (makeReadOnly), when the tests run as root (who may write
    // any folder), the program runs as "nobody", over a run folder handed to that user, so that
    // the folder really needs the elevation.
    std::unique_ptr<QProcess> launch(Run& run, const QStringList& extraEnv = {})
    {
        const bool unprivileged = extraEnv.contains(QStringLiteral("QUORREL_TEST_READONLY=1"));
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

    // The install folder made read-only for the user who runs the program; the elevation's
    // stand-in (when given its script) grants what root would have: the right to write it.
    // Returns the environment entries for the program.
    QStringList makeReadOnly(Run& run, const QByteArray& standInScript)
    {
        QStringList env;
        if (!standInScript.isEmpty()) {
            const QString standIn = run.path(QStringLiteral("pkexec"));
            if (!writeTestFile(standIn, "#!/bin/sh\n" + standInScript))
                return {};
            QFile::setPermissions(standIn, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            env << QStringLiteral("KORVEX_TEST_ELEVATION=") + standIn
                << QStringLiteral("QUORREL_TEST_INSTALL=") + run.install();
        }
        if (::geteuid() == 0) {
            QProcess chown;
            chown.start(QStringLiteral("chown"),
                { QStringLiteral("-R"), QStringLiteral("65534:65534"), run.path(QString()) });
            if (!chown.waitForFinished() || chown.exitCode() != 0)
                return {};
            QFile::setPermissions(run.path(QString()),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                    | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        }
        QFile::setPermissions(run.install(),
            QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
        return env << QStringLiteral("QUORREL_TEST_READONLY=1");
    }

    // The main window of a version with the user's picture, from another process than skip;
    // empty when none came up within a minute.
    QString mainWindow(const QString& version, qint64 skipPid = 0)
    {
        QString w;
        const QString title = QStringLiteral("Quorrel v") + QRegularExpression::escape(version)
            + QStringLiteral(" .* - my picture\\.png");
        if (!QTest::qWaitFor([&] { return !(w = window(title, skipPid)).isEmpty(); }, 60000))
            return {};
        return w;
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
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("fileInPlace");
        QTest::newRow("plain program") << false << false << "install" << false;
        QTest::newRow("install folder with a blank") << false << false << "My Apps" << false;
        QTest::newRow("install folder with quotes") << false << false << "Bob's \"Apps\" (old)" << false;
        QTest::newRow("install folder in other scripts") << false << false << "Программы 写真 Ünï" << false;
        QTest::newRow("ZIP with folders") << true << false << "My Apps" << false;
        QTest::newRow("ZIP with a file in place, its time a second off")
            << true << false << "My Apps" << true;
        QTest::newRow("install folder needs elevation") << false << true << "My Apps" << false;
    }
    void updateRunsTheNewVersion()
    {
        QFETCH(bool, zip);
        QFETCH(bool, readOnlyInstall);
        QFETCH(QString, folder);
        QFETCH(bool, fileInPlace);
        Run run;
        run.installName = folder;
        // The release's notes, as the install already holds them: a time stamp a second off is
        // still the same file (archives keep two seconds).
        const QDateTime notesTime(QDate(2026, 6, 1), QTime(12, 0, 0));
        if (fileInPlace) {
            const QString released = run.path(QStringLiteral("release/share/quorrel/notes.txt"));
            const QString installed = run.install() + QStringLiteral("/share/quorrel/notes.txt");
            QVERIFY(writeTestFile(released, "new notes") && writeTestFile(installed, "new notes"));
            QVERIFY(setFileTime(released, notesTime) && setFileTime(installed, notesTime.addSecs(1)));
        }
        QVERIFY(prepare(run, zip));
        QStringList env;
        if (readOnlyInstall)
            QVERIFY(
                !(env = makeReadOnly(run, "chmod u+w \"$QUORREL_TEST_INSTALL\"\nexec \"$@\"\n")).isEmpty());
        auto p1 = launch(run, env);
        QVERIFY(p1);
        QVERIFY(acceptOffer(run));
        // P1 closes the normal way and ends (the server runs in this process: wait with events).
        QTRY_VERIFY_WITH_TIMEOUT(p1->state() == QProcess::NotRunning, 60000);
        QCOMPARE(p1->exitCode(), 0);
        const QString p3 = mainWindow(QStringLiteral("1.10"));
        QVERIFY2(!p3.isEmpty(), qPrintable(keptLog(run)));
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
        QVERIFY2(
            log.contains(QStringLiteral("Target=\"") + run.program() + QLatin1Char('"')), qPrintable(log));
        if (readOnlyInstall)
            QVERIFY2(log.contains(QStringLiteral(" as administrator")), qPrintable(log));
        closeWindowOf(p3);
        QSettings settings(run.path(QStringLiteral("config/Korvex/quorrel.conf")), QSettings::NativeFormat);
        QCOMPARE(settings.value(QStringLiteral("CONFIG/Scale")).toString(), QStringLiteral("70"));
        QCOMPARE(settings.value(QStringLiteral("AutoUpdate/BaseURL")).toString(),
            m_server.url(QStringLiteral("/")).toString());
    }

    // An update that cannot put the new version in place: every file stays as it was, and the
    // old program starts again with the user's picture and tells the user that nothing was
    // installed.
    void notInstalledKeepsTheOldProgram_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("reason");
        // A file of the release clashes with a different file of the install.
        QTest::newRow("a file cannot be put in place") << "clash"
                                                       << "Update rolled back"
                                                       << "files";
        QTest::newRow("no rights, no elevation program") << "none"
                                                         << "No elevation is available"
                                                         << "rights";
        QTest::newRow("no rights, the user refuses the elevation") << "refused"
                                                                   << "The elevation was refused"
                                                                   << "rights";
    }
    void notInstalledKeepsTheOldProgram()
    {
        QFETCH(QString, cause);
        QFETCH(QString, logged);
        QFETCH(QString, reason);
        Run run;
        run.installName = QStringLiteral("My Apps");
        if (cause == QLatin1String("clash"))
            QVERIFY(writeTestFile(
                run.install() + QStringLiteral("/share/quorrel/notes.txt"), "old notes, a different size"));
        QVERIFY(prepare(run, true));
        QStringList env;
        // 126: pkexec's exit code when the user dismisses its question.
        if (cause != QLatin1String("clash"))
            QVERIFY(
                !(env = makeReadOnly(run, cause == QLatin1String("refused") ? "exit 126\n" : "")).isEmpty());
        const QMap<QString, QByteArray> before = treeSnapshot(run.install());
        auto p1 = launch(run, env);
        QVERIFY(p1);
        QVERIFY(acceptOffer(run));
        QTRY_VERIFY_WITH_TIMEOUT(p1->state() == QProcess::NotRunning, 60000);
        const QString old = mainWindow(QStringLiteral("1.03"), p1->processId());
        QVERIFY2(!old.isEmpty(), qPrintable(keptLog(run)));
        QCOMPARE(programOfWindow(old), run.program());
        // The warning comes from the old program, run from its place.
        QString box;
        QVERIFY(
            QTest::qWaitFor([&] { return !(box = window(QStringLiteral("^Warning$"))).isEmpty(); }, 30000));
        QCOMPARE(programOfWindow(box), run.program());
        QCOMPARE(treeSnapshot(run.install()), before);
        const QString log = keptLog(run);
        QVERIFY2(log.contains(logged), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("--UPDATEFAILED=") + reason), qPrintable(log));
        m_x.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), box, QStringLiteral("key"),
            QStringLiteral("Return") });
        QTRY_VERIFY_WITH_TIMEOUT(window(QStringLiteral("^Warning$")).isEmpty(), 10000);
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

    // An installer that died half-way (the machine went down after two files, or while it
    // replaced the program): the next start of the program puts the install back as it was
    // before anything else, with no file of the installer left beside it, and runs.
    void nextStartUndoesADeadInstaller_data()
    {
        QTest::addColumn<bool>("beforeSwap");
        QTest::newRow("after two files") << false;
        QTest::newRow("just before the program's swap") << true;
    }
    void nextStartUndoesADeadInstaller()
    {
        QFETCH(bool, beforeSwap);
        Run run;
        QVERIFY(writeTestFile(run.path(QStringLiteral("install/share/notes.txt")), "old notes"));
        QVERIFY(prepare(run, false));
        const QMap<QString, QByteArray> before = treeSnapshot(run.install());
        const QString journalPath
            = Korvex::TInstallJournal::PathFor(run.install(), QStringLiteral("quorrel"));
        if (beforeSwap) {
            QFile release(run.path(QStringLiteral("release/quorrel")));
            QVERIFY(release.open(QIODevice::ReadOnly));
            QVERIFY(leaveDeadInstaller(run.install(), QStringLiteral("quorrel"), QStringLiteral("quorrel"),
                release.readAll(), TDiedAt::BeforeSwap));
        } else {
            QVERIFY(writeTestFile(run.path(QStringLiteral("new/lib.so")), "new library"));
            Korvex::TInstallJournal journal;
            QVERIFY(journal.Begin(journalPath));
            QVERIFY(journal.PlaceFile(run.path(QStringLiteral("release/quorrel")), run.program(), true));
            QVERIFY(journal.PlaceFile(
                run.path(QStringLiteral("new/lib.so")), run.path(QStringLiteral("install/lib.so")), false));
            QCOMPARE(versionOf(run.program()), QStringLiteral("1.1.0.0"));
        }
        QSettings settings(run.path(QStringLiteral("config/Korvex/quorrel.conf")), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("CONFIG/AutoUpdate"), QStringLiteral("0"));
        settings.sync();
        auto program = launch(run);
        QVERIFY(program);
        const QString w = mainWindow(QStringLiteral("1.03"));
        QVERIFY(!w.isEmpty());
        QVERIFY(!QFileInfo::exists(journalPath));
        QCOMPARE(treeSnapshot(run.install()), before);
        closeWindowOf(w);
    }
};

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_e2e_update.moc"
