// SPDX-License-Identifier: MIT
// The installer's command-line rewriting and the package manager's files.
#include "Korvex.AutoUpdate.Elevation.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Startup.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Korvex;

class TestUpdateStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void removeSwitch_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("found");
        QTest::newRow("as written") << "picture.png --AUTOUPDATE=/opt/q/quorrel"
                                    << "picture.png " << true;
        QTest::newRow("quoted path with a blank") << "picture.png --AUTOUPDATE=\"/opt/my q/quorrel\" -debug"
                                                  << "picture.png  -debug" << true;
        QTest::newRow("lower case with a colon") << "a --autoupdate:\"/opt/my q/quorrel\" b"
                                                 << "a  b" << true;
        QTest::newRow("in front") << "--AUTOUPDATE=/opt/q/quorrel picture.png"
                                  << " picture.png" << true;
        QTest::newRow("unclosed quote") << "a --AUTOUPDATE=\"/opt/q"
                                        << "a " << true;
        QTest::newRow("absent") << "picture.png -debug"
                                << "picture.png -debug" << false;
    }
    void removeSwitch()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        bool was = !found;
        QCOMPARE(RemoveAutoUpdateSwitch(commandLine, &was), expected);
        QCOMPARE(was, found);
    }

    // The elevated side takes an update folder only when the asking user owns it and nobody
    // else can write it.
    void elevatedUpdateFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sound");
        QTest::newRow("private folder") << "private" << true;
        QTest::newRow("writable by others") << "open" << false;
        QTest::newRow("writable by the group") << "group" << false;
        QTest::newRow("a link to a private folder") << "link" << false;
        QTest::newRow("another asking user") << "otheruser" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void elevatedUpdateFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sound);
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("update"));
        QVERIFY(QDir().mkdir(tmp.filePath(QStringLiteral("real"))));
        QFile::setPermissions(tmp.filePath(QStringLiteral("real")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(tmp.filePath(QStringLiteral("real")), dir));
        else if (kind != QLatin1String("missing"))
            QVERIFY(QFile::rename(tmp.filePath(QStringLiteral("real")), dir));
        if (kind == QLatin1String("open"))
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0777) == 0);
        if (kind == QLatin1String("group"))
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0770) == 0);
        const QByteArray asking = kind == QLatin1String("otheruser") ? QByteArray::number(::getuid() + 1)
                                                                     : QByteArray::number(::getuid());
        qputenv("PKEXEC_UID", asking);
        QCOMPARE(Updater::ElevatedRequestIsSound(tmp.path(), dir), sound);
        qunsetenv("PKEXEC_UID");
    }

    // One installer at a time: a second one waits, and gives up when the first keeps the lock.
    void oneInstallerAtATime()
    {
        auto first
            = std::make_unique<Updater::TFileLock>(Updater::kInstallLock.arg(QStringLiteral("locktest")));
        Updater::TFileLock second(Updater::kInstallLock.arg(QStringLiteral("locktest")));
        QVERIFY(first->Acquire(0));
        QVERIFY(!second.Acquire(200));
        first.reset();
        QVERIFY(second.Acquire(1000));
    }

    void packageManagerFiles()
    {
        QVERIFY(Updater::OwnedByPackageManager(QStringLiteral("/bin/sh")));
        QTemporaryDir tmp;
        QFile mine(tmp.filePath(QStringLiteral("quorrel")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.close();
        QVERIFY(!Updater::OwnedByPackageManager(mine.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateStartup)
#include "tst_updatestartup.moc"
