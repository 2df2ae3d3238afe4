// SPDX-License-Identifier: MIT
// The installer's command-line rewriting and the package manager's files.
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Startup.h"

#include <QTemporaryDir>
#include <QtTest>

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
        QTest::newRow("as written") << "picture.png --AUTOUPDATE=/opt/q/quorrel" << "picture.png " << true;
        QTest::newRow("quoted path with a blank") << "picture.png --AUTOUPDATE=\"/opt/my q/quorrel\" -debug"
                                                  << "picture.png  -debug" << true;
        QTest::newRow("lower case with a colon") << "a --autoupdate:\"/opt/my q/quorrel\" b" << "a  b" << true;
        QTest::newRow("in front") << "--AUTOUPDATE=/opt/q/quorrel picture.png" << " picture.png" << true;
        QTest::newRow("unclosed quote") << "a --AUTOUPDATE=\"/opt/q" << "a " << true;
        QTest::newRow("absent") << "picture.png -debug" << "picture.png -debug" << false;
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
