// SPDX-License-Identifier: MIT
// The publisher's tool refuses to sign a version that does not order above the release users
// have now, by the same value the program compares versions with.
#include "Korvex.AutoUpdate.h"
#include "TestSigning.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestReleaseTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordersAboveThePreviousRelease_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("previous");
        QTest::newRow("1.1.0.0 after 1.0.3.0") << "1.1.0.0"
                                               << "1.0.3.0";
        QTest::newRow("1.0.10.0 after 1.0.3.0 reads 1.01") << "1.0.10.0"
                                                           << "1.0.3.0";
        QTest::newRow("1.0.3.1 after 1.0.3.0") << "1.0.3.1"
                                               << "1.0.3.0";
        QTest::newRow("the same value written shorter") << "1.0.3"
                                                        << "1.0.3.0";
        QTest::newRow("the same version again") << "1.0.3.0"
                                                << "1.0.3.0";
        QTest::newRow("1.10 after 1.9 reads 1.1") << "1.10"
                                                  << "1.9";
        QTest::newRow("10.0 after 9.99") << "10.0"
                                         << "9.99";
        QTest::newRow("2 after 1.9.9") << "2"
                                       << "1.9.9";
        QTest::newRow("a leading zero") << "01.5"
                                        << "1.4";
    }
    void ordersAboveThePreviousRelease()
    {
        QFETCH(QString, version);
        QFETCH(QString, previous);
        const bool above = Korvex::VersionValue(version) > Korvex::VersionValue(previous);
        QTemporaryDir tmp;
        QProcess tool;
        const int code = run(
            tool, tmp, { QStringLiteral("--version"), version, QStringLiteral("--previous"), previous });
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(code == 0, above);
        QCOMPARE(QFileInfo::exists(tmp.filePath(QStringLiteral("site/Query.asp"))), above);
        if (!above)
            QVERIFY2(
                err.contains(QStringLiteral("not above the previous release ") + previous), qPrintable(err));
    }

    void warnsWithoutThePreviousRelease()
    {
        QTemporaryDir tmp;
        QProcess tool;
        QCOMPARE(run(tool, tmp, { QStringLiteral("--version"), QStringLiteral("1.0.10.0") }), 0);
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("warning: no --previous release given")), qPrintable(err));
        QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("site/Query.asp"))));
    }

private:
    // Signs a small file into tmp/site with the tests' key; the tool's exit code.
    static int run(QProcess& tool, QTemporaryDir& tmp, const QStringList& versionArgs)
    {
        QFile file(tmp.filePath(QStringLiteral("quorrel")));
        if (!file.open(QIODevice::WriteOnly) || file.write("program") != 7)
            return -1;
        file.close();
        tool.start(QStringLiteral(QUORREL_RELEASE_TOOL),
            QStringList { QStringLiteral("--key"), testKeyPath("test-signing-key.pem"),
                QStringLiteral("--id"), QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}"),
                QStringLiteral("--file"), file.fileName(), QStringLiteral("--out"),
                tmp.filePath(QStringLiteral("site")) }
                + versionArgs);
        if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
            return -1;
        return tool.exitCode();
    }
};

QTEST_GUILESS_MAIN(TestReleaseTool)
#include "tst_releasetool.moc"
