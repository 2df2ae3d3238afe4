// SPDX-License-Identifier: MIT
// A batch run while the window runs for the same user, in a real X server: the batch does its
// work itself and hands nothing to the running window, which keeps its picture.
#include "../e2e/XSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestBatchWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    XSession m_session;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_session.display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

private Q_SLOTS:
    void aBatchRunLeavesTheWindowAlone()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.Error()));
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_dir.filePath(QStringLiteral("open.png"))));
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(m_dir.filePath(QStringLiteral("batch.png"))));

        QProcess window;
        window.setProcessEnvironment(environment());
        window.setProcessChannelMode(QProcess::ForwardedChannels);
        window.start(QStringLiteral(QUORREL_EXE), { m_dir.filePath(QStringLiteral("open.png")) });
        QVERIFY(window.waitForStarted(5000));
        const QString id = m_session
                               .xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                   QString::number(window.processId()) })
                               .section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(!id.isEmpty(), "the window did not appear");
        // The window maps before its picture is read; the caption names it once it is in.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_session.xdotool({ QStringLiteral("getwindowname"), id })
                    .endsWith(QStringLiteral(" - open.png"));
            },
            10000));

        QProcess batch;
        batch.setProcessEnvironment(environment());
        batch.start(QStringLiteral(QUORREL_EXE),
            { QStringLiteral("--band"), QStringLiteral("0:10"), QStringLiteral("--scale"),
                QStringLiteral("200"), m_dir.filePath(QStringLiteral("batch.png")) });
        QVERIFY(batch.waitForFinished(60000));
        QCOMPARE(batch.exitCode(), 0);
        QCOMPARE(QImage(m_dir.filePath(QStringLiteral("batch-stretched.png"))).height(), 40);
        // A second start would have made the window open batch.png.
        QVERIFY(m_session.xdotool({ QStringLiteral("getwindowname"), id })
                    .endsWith(QStringLiteral(" - open.png")));
        QCOMPARE(window.state(), QProcess::Running);
        window.terminate();
        QVERIFY(window.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestBatchWindow)
#include "tst_batchwindow.moc"
