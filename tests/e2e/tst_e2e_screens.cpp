// SPDX-License-Identifier: MIT
// The real program on a desktop of two monitors side by side (Qt's offscreen platform with a
// screens file: 1920 x 1080 at density 96 and 2000 x 1400 at density 192): what it stored is
// put back, and stored again unchanged when it is asked to end.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class TestScreensEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString screensFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("screens.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({ "screens": [
                {"name": "Left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "Right", "x": 1920, "y": 0, "width": 1000, "height": 700, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}
            ] })");
        return path;
    }

    // Sends the empty message (0, no payload) and waits for the window's answer.
    static bool answers(const QString& socketPath)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(1000))
            return false;
        socket.write(QByteArray(16, '\0'));
        while (socket.bytesAvailable() < 4) {
            if (!socket.waitForReadyRead(2000))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void placeAndSettingsSurviveARun_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        // Sizes above the window's minimum and wide enough for the stored panel width.
        QTest::newRow("second monitor, density 192") << "2:100,50,1700,1300" << "2:100,50,1700,1300";
        QTest::newRow("first monitor") << "1:40,30,860,640" << "1:40,30,860,640";
        // Larger than the monitor (stored at another scale factor): held within it, frame and
        // all ("within" names the monitor's size in device pixels).
        QTest::newRow("second monitor, too large") << "2:100,50,2400,1600" << "within 2:2000,1400";
        QTest::newRow("first monitor, too large") << "1:-300,-200,2600,1300" << "within 1:1920,1080";
    }
    void placeAndSettingsSurviveARun()
    {
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("Korvex/quorrel.conf"));
        {
            QSettings settings(config, QSettings::IniFormat);
            settings.setValue(QStringLiteral("CONFIG.3920x1400/MainFormPos"), stored);
            settings.setValue(QStringLiteral("CONFIG.3920x1400/MasterWidth"), QStringLiteral("240"));
            settings.setValue(QStringLiteral("CONFIG/Scale"), QStringLiteral("77"));
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(
            QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screensFile());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        const QDateTime started = QDateTime::currentDateTime();
        program.start(QStringLiteral(QUORREL_EXE), { QStringLiteral(QUORREL_SAMPLE) });
        QVERIFY(program.waitForStarted(5000));
        // Up once its main window answers a message on the socket it made in the runtime folder
        // after the start: then its event loop runs and SIGTERM closes it the normal way.
        const QDir windows(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/korvex/wnd"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QFileInfoList sockets = windows.entryInfoList(QDir::System | QDir::NoDotAndDotDot);
                return std::any_of(sockets.begin(), sockets.end(), [&](const QFileInfo& socket) {
                    return socket.lastModified() >= started && answers(socket.filePath());
                });
            },
            20000));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QSettings settings(config, QSettings::IniFormat);
        const QString place = settings.value(QStringLiteral("CONFIG.3920x1400/MainFormPos")).toString();
        if (kept.startsWith(QLatin1String("within "))) {
            const QString monitor = kept.mid(7).section(QLatin1Char(':'), 0, 0);
            const QStringList size = kept.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
            const QStringList parts = place.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
            QVERIFY2(place.startsWith(monitor + QLatin1Char(':')) && parts.size() == 4, qPrintable(place));
            QVERIFY2(parts[0].toInt() >= 0 && parts[1].toInt() >= 0
                    && parts[0].toInt() + parts[2].toInt() <= size[0].toInt()
                    && parts[1].toInt() + parts[3].toInt() <= size[1].toInt(),
                qPrintable(place));
        } else {
            QCOMPARE(place, kept);
        }
        QCOMPARE(
            settings.value(QStringLiteral("CONFIG.3920x1400/MasterWidth")).toString(), QStringLiteral("240"));
        QCOMPARE(settings.value(QStringLiteral("CONFIG/Scale")).toString(), QStringLiteral("77"));
        QCOMPARE(settings.value(QStringLiteral("CONFIG/MasterFile")).toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestScreensEndToEnd)
#include "tst_e2e_screens.moc"
