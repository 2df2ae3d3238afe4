// SPDX-License-Identifier: MIT
// Putting files in place: new files and folders, the build-output raising rule, a failure
// half-way that puts everything back, and an installer killed at any moment, after which the
// recovery leaves the install exactly as it was.
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.SysFuncs.h"
#include "TestJournal.h"
#include "TreeSnapshot.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Korvex;
using Snapshot = QMap<QString, QByteArray>;

class TestUpdateInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFilesAndFolders()
    {
        QTemporaryDir tmp;
        const QString src = tmp.filePath(QStringLiteral("src"));
        const QString dst = tmp.filePath(QStringLiteral("install"));
        QVERIFY(writeTestFile(src + QStringLiteral("/data.txt"), "data"));
        QVERIFY(writeTestFile(src + QStringLiteral("/share/icons/a.png"), "png"));
        QVERIFY(writeTestFile(dst + QStringLiteral("/old.txt"), "old"));
        TInstallJournal journal;
        const QString journalPath = TInstallJournal::PathFor(dst, ProgName());
        QVERIFY(journal.Begin(journalPath));
        QVERIFY(Updater::MoveFiles(src, dst, journal));
        QVERIFY(journal.Commit());
        QCOMPARE(treeSnapshot(dst),
            Snapshot({ { "data.txt", "data" }, { "old.txt", "old" }, { "share/", {} }, { "share/icons/", {} },
                { "share/icons/a.png", "png" } }));
        // Moved: nothing is left in the source but its folders.
        QCOMPARE(treeSnapshot(src), Snapshot({ { "share/", {} }, { "share/icons/", {} } }));
    }

    // A target inside build output: the program's own file goes there, the rest to the folder
    // above Win32.
    void raisedOutOfBuildOutput()
    {
        QTemporaryDir tmp;
        const QString src = tmp.filePath(QStringLiteral("src"));
        const QString dst = tmp.filePath(QStringLiteral("project/Win32/Release"));
        const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY(writeTestFile(src + QLatin1Char('/') + exeName, "program"));
        QVERIFY(writeTestFile(src + QStringLiteral("/lib.so"), "lib"));
        QVERIFY(QDir().mkpath(dst));
        TInstallJournal journal;
        QVERIFY(journal.Begin(TInstallJournal::PathFor(dst, ProgName())));
        QVERIFY(Updater::MoveFiles(src, dst, journal));
        QVERIFY(journal.Commit());
        QCOMPARE(treeSnapshot(tmp.filePath(QStringLiteral("project"))),
            Snapshot({ { "Win32/", {} }, { "Win32/Release/", {} }, { "Win32/Release/" + exeName, "program" },
                { "lib.so", "lib" } }));
    }

    // An existing file of another size cannot be moved over: everything already put in place
    // is taken back.
    void failureHalfWayRollsBack()
    {
        QTemporaryDir tmp;
        const QString src = tmp.filePath(QStringLiteral("src"));
        const QString dst = tmp.filePath(QStringLiteral("install"));
        for (int i = 0; i < 20; ++i)
            QVERIFY(writeTestFile(src + QStringLiteral("/f%1").arg(i), "new"));
        QVERIFY(writeTestFile(src + QStringLiteral("/sub/g"), "new"));
        QVERIFY(writeTestFile(src + QStringLiteral("/f7"), "changed content"));
        QVERIFY(writeTestFile(dst + QStringLiteral("/f7"), "old"));
        QVERIFY(writeTestFile(dst + QStringLiteral("/keep"), "mine"));
        const Snapshot before = treeSnapshot(dst);
        TInstallJournal journal;
        QVERIFY(journal.Begin(TInstallJournal::PathFor(dst, ProgName())));
        QVERIFY(!Updater::MoveFiles(src, dst, journal));
        QVERIFY(journal.Rollback());
        QCOMPARE(treeSnapshot(dst), before);
    }

    // A file already in place (same size, time stamps the same within two seconds or about a
    // minute) is only removed from the source; any other existing file is not moved over.
    void alreadyInPlace_data()
    {
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<int>("offsetMs");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("same time") << QByteArray("same") << 0 << true;
        QTest::newRow("0.6 s later, as an archive rounds") << QByteArray("same") << 600 << true;
        QTest::newRow("2 s earlier") << QByteArray("same") << -2000 << true;
        QTest::newRow("a minute later") << QByteArray("same") << 60000 << true;
        QTest::newRow("3 s later") << QByteArray("same") << 3000 << false;
        QTest::newRow("same time, another size") << QByteArray("other") << 0 << false;
    }
    void alreadyInPlace()
    {
        QFETCH(QByteArray, installed);
        QFETCH(int, offsetMs);
        QFETCH(bool, inPlace);
        QTemporaryDir tmp;
        const QString src = tmp.filePath(QStringLiteral("src/f"));
        const QString dst = tmp.filePath(QStringLiteral("install/f"));
        QVERIFY(writeTestFile(src, "same"));
        QVERIFY(writeTestFile(dst, installed));
        QFile d(dst);
        QVERIFY(d.open(QIODevice::ReadWrite));
        QVERIFY(d.setFileTime(
            QFileInfo(src).lastModified().addMSecs(offsetMs), QFileDevice::FileModificationTime));
        d.close();
        TInstallJournal journal;
        QVERIFY(journal.Begin(TInstallJournal::PathFor(tmp.filePath(QStringLiteral("install")), ProgName())));
        QCOMPARE(Updater::MoveFile(src, dst, journal), inPlace);
        QCOMPARE(QFileInfo::exists(src), !inPlace);
        QVERIFY(inPlace ? journal.Commit() : journal.Rollback());
        QCOMPARE(treeSnapshot(tmp.filePath(QStringLiteral("install"))), Snapshot({ { "f", installed } }));
    }

    // Replacing keeps a running program's file: the old content stays reachable until the
    // commit, and a roll-back brings it back.
    void replaceAndRollBack()
    {
        QTemporaryDir tmp;
        const QString dst = tmp.filePath(QStringLiteral("install/quorrel"));
        QVERIFY(writeTestFile(dst, "old program"));
        QVERIFY(writeTestFile(tmp.filePath(QStringLiteral("new")), "new program"));
        QFile running(dst);
        QVERIFY(running.open(QIODevice::ReadOnly));
        TInstallJournal journal;
        QVERIFY(journal.Begin(TInstallJournal::PathFor(tmp.filePath(QStringLiteral("install")), ProgName())));
        QVERIFY(journal.PlaceFile(tmp.filePath(QStringLiteral("new")), dst, true));
        QCOMPARE(treeSnapshot(tmp.filePath(QStringLiteral("install"))).value(QStringLiteral("quorrel")),
            QByteArray("new program"));
        QCOMPARE(running.readAll(), QByteArray("old program"));
        QVERIFY(journal.Rollback());
        QCOMPARE(treeSnapshot(tmp.filePath(QStringLiteral("install"))),
            Snapshot({ { "quorrel", "old program" } }));
    }

    // The installer killed after a number of journal steps: the next start's recovery leaves
    // the install folder exactly as it was before.
    void killedInstallerIsUndone_data()
    {
        QTest::addColumn<int>("steps");
        for (int steps : { 1, 2, 3, 5, 8, 13, 21, 34 })
            QTest::addRow("after %d journal lines", steps) << steps;
    }
    void killedInstallerIsUndone()
    {
        QFETCH(int, steps);
        QTemporaryDir tmp;
        const QString src = tmp.filePath(QStringLiteral("src"));
        const QString dst = tmp.filePath(QStringLiteral("install"));
        // Big enough that each file takes a while to copy.
        const QByteArray big(2 << 20, 'n');
        for (int i = 0; i < 24; ++i)
            QVERIFY(writeTestFile(src + QStringLiteral("/d%1/f%2").arg(i % 3).arg(i), big));
        QVERIFY(writeTestFile(dst + QStringLiteral("/keep"), "mine"));
        const Snapshot before = treeSnapshot(dst);
        const QString journal = TInstallJournal::PathFor(dst, QStringLiteral("install_helper"));

        QProcess helper;
        helper.start(QStringLiteral(QUORREL_INSTALL_HELPER), { src, dst });
        QVERIFY(helper.waitForStarted());
        auto lines = [&journal] {
            QFile f(journal);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) - 1 : -1;
        };
        // Either the helper reached the step, or it finished first (then the case tests nothing).
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= steps || helper.state() == QProcess::NotRunning, 30000);
        if (helper.state() == QProcess::NotRunning)
            QSKIP("The installer finished before it could be killed");
        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished());

        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(TInstallJournal::Recover(journal), TInstallJournal::TRecovery::RolledBack);
        QCOMPARE(treeSnapshot(dst), before);
    }

    // The installer killed at the steps of replacing the program, the journal as it left it:
    // the recovery ends with the old program and nothing else in the folder.
    void recoveryLeavesOnlyTheProgram_data()
    {
        QTest::addColumn<TDiedAt>("at");
        QTest::newRow("while copying the new file") << TDiedAt::Copying;
        QTest::newRow("just before the swap") << TDiedAt::BeforeSwap;
        QTest::newRow("just after the swap") << TDiedAt::AfterSwap;
    }
    void recoveryLeavesOnlyTheProgram()
    {
        QFETCH(TDiedAt, at);
        QTemporaryDir tmp;
        const QString install = tmp.filePath(QStringLiteral("install"));
        QVERIFY(writeTestFile(install + QStringLiteral("/quorrel"), "old program"));
        QVERIFY(leaveDeadInstaller(
            install, QStringLiteral("quorrel"), QStringLiteral("quorrel"), "new program", at));
        QCOMPARE(TInstallJournal::Recover(TInstallJournal::PathFor(install, QStringLiteral("quorrel"))),
            TInstallJournal::TRecovery::RolledBack);
        QCOMPARE(treeSnapshot(install), Snapshot({ { "quorrel", "old program" } }));
    }

    void committedJournalOnlyLosesItsBackups()
    {
        QTemporaryDir tmp;
        const QString dst = tmp.filePath(QStringLiteral("install/quorrel"));
        QVERIFY(writeTestFile(dst, "old"));
        QVERIFY(writeTestFile(tmp.filePath(QStringLiteral("new")), "new"));
        const QString path = TInstallJournal::PathFor(tmp.filePath(QStringLiteral("install")), ProgName());
        {
            TInstallJournal journal;
            QVERIFY(journal.Begin(path));
            QVERIFY(journal.PlaceFile(tmp.filePath(QStringLiteral("new")), dst, true));
            // Write the commit mark but die before the backups are gone.
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("COMMIT\n");
        }
        QCOMPARE(TInstallJournal::Recover(path), TInstallJournal::TRecovery::Finished);
        QCOMPARE(treeSnapshot(tmp.filePath(QStringLiteral("install"))), Snapshot({ { "quorrel", "new" } }));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "tst_updateinstall.moc"
