// SPDX-License-Identifier: MIT
// The installer's switches and the arguments it hands on, the elevated side's checks, the
// installers' lock and the package manager's files.
#include "Korvex.AutoUpdate.Arguments.h"
#include "Korvex.AutoUpdate.Elevation.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Launch.h"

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
    // The installer's switch is one argument, its value the installed program's path as it
    // stands; the arguments handed on lose the updater's switches and keep everything else.
    void autoUpdateSwitch_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("handedOn");
        QTest::newRow("as written") << QStringList { "/p/my picture.png", "--AUTOUPDATE=/opt/q/quorrel" }
                                    << true << "/opt/q/quorrel" << QStringList { "/p/my picture.png" };
        QTest::newRow("a folder with blanks and quotes")
            << QStringList { "--AUTOUPDATE=/opt/My \"Q\" Apps/quorrel", "-debug" } << true
            << "/opt/My \"Q\" Apps/quorrel" << QStringList { "-debug" };
        QTest::newRow("lower case, one dash, a colon, other scripts")
            << QStringList { "a", "-autoupdate:/opt/Программы 写真/quorrel", "b" } << true
            << "/opt/Программы 写真/quorrel" << QStringList { "a", "b" };
        QTest::newRow("the elevated installer's own switches") << QStringList { "x.png", "--AUTOUPDATE=/o/q",
            "--ELEVATED", "--RUNTIMEDIR=/run/user/1", "--LOGGING=1" }
                                                               << true << "/o/q" << QStringList { "x.png" };
        QTest::newRow("an earlier update's notice")
            << QStringList { "--UPDATEFAILED=rights", "x.png" } << false << "" << QStringList { "x.png" };
        QTest::newRow("a longer name is another switch")
            << QStringList { "--AUTOUPDATER=/o/q" } << false << "" << QStringList { "--AUTOUPDATER=/o/q" };
        QTest::newRow("a picture named like the switch") << QStringList { "/p/--AUTOUPDATE=x.png" } << false
                                                         << "" << QStringList { "/p/--AUTOUPDATE=x.png" };
        QTest::newRow("absent") << QStringList { "picture.png", "-debug" } << false << ""
                                << QStringList { "picture.png", "-debug" };
    }
    void autoUpdateSwitch()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, found);
        QFETCH(QString, target);
        QFETCH(QStringList, handedOn);
        bool was = !found;
        QCOMPARE(Updater::SwitchValue(args, Updater::kAutoUpdateSwitch, &was), target);
        QCOMPARE(was, found);
        QCOMPARE(Updater::WithoutSwitches(args, Updater::UpdaterSwitches()), handedOn);
    }

    // What the installer starts gets each argument exactly as it was given.
    void startedProgramGetsEachArgumentWhole_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::newRow("blanks") << "--AUTOUPDATE=/opt/My Apps/quorrel";
        QTest::newRow("double quotes") << "/opt/My \"Apps\"/quorrel";
        QTest::newRow("a single quote and a backslash") << "/opt/Bob's \\ Apps/quorrel";
        QTest::newRow("a tab and two blanks") << "/opt/a\t b  c/quorrel";
        QTest::newRow("other scripts") << "/opt/Программы 写真 Ünï/quorrel";
        QTest::newRow("empty") << "";
    }
    void startedProgramGetsEachArgumentWhole()
    {
        QFETCH(QString, arg);
        QTemporaryDir tmp;
        const QString out = tmp.filePath(QStringLiteral("args"));
        const QStringList args { QStringLiteral("-c"),
            QStringLiteral("printf '%s\\0' \"$@\" > \"$0.new\" && mv \"$0.new\" \"$0\""), out,
            QStringLiteral("first"), arg, QStringLiteral("last") };
        quint32 error = 0;
        QVERIFY(Updater::StartProgram(QStringLiteral("/bin/sh"), args, &error));
        QTRY_VERIFY(QFileInfo::exists(out));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QChar(0)),
            (QStringList { QStringLiteral("first"), arg, QStringLiteral("last"), QString() }));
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
