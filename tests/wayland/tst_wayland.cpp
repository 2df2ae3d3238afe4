// SPDX-License-Identifier: MIT
// The real program on Qt's Wayland platform, in a private Weston with its headless backend
// (pixels drawn in memory, screenshots through Weston's screenshooter): the window shows the
// picture, a second start hands its picture to the running window, SIGTERM ends the program
// with its settings written, and the size is kept while no position is stored (Wayland lets
// no program place its window). Nothing is printed on the way.
#include "../e2e/XSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

constexpr QSize kScreen(1024, 768);

// Pixels of the sample's red lighthouse stripes, which nothing else on the screen has.
bool lighthouseRed(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// Pixels of the plain green picture the second start hands over.
bool forwardedGreen(QRgb pixel)
{
    return qGreen(pixel) > 180 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}

qsizetype count(const QImage& image, bool (*test)(QRgb))
{
    qsizetype found = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            found += test(line[x]) ? 1 : 0;
    }
    return found;
}


} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime; // the session's XDG_RUNTIME_DIR, 0700 as Wayland wants it
    QString m_socket;
    QProcess m_weston;
    std::unique_ptr<QProcess> m_first;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString settingsFile() const { return path(QStringLiteral("config/Korvex/quorrel.conf")); }

    QProcessEnvironment session() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        return env;
    }

    std::unique_ptr<QProcess> launch(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(session());
        process->start(QStringLiteral(QUORREL_EXE), arguments);
        return process->waitForStarted(5000) ? std::move(process) : nullptr;
    }

    // What the compositor shows, through its screenshooter (allowed by --debug).
    QImage screenshot()
    {
        QTemporaryDir shots(path(QStringLiteral("shot-XXXXXX")));
        QProcess shooter;
        shooter.setProcessEnvironment(session());
        shooter.setWorkingDirectory(shots.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
            return {};
        const QStringList taken = QDir(shots.path()).entryList({ QStringLiteral("*.png") });
        return taken.size() == 1 ? QImage(QDir(shots.path()).filePath(taken.first())) : QImage();
    }

    // Waits until a screenshot shows enough pixels that pass test; the last shot otherwise.
    bool shows(bool (*test)(QRgb), QImage& shot)
    {
        return QTest::qWaitFor(
            [&] {
                shot = screenshot();
                return count(shot, test) > 200;
            },
            15000);
    }

    QString storedPlace() const
    {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpression place(QStringLiteral("MainFormPos=\"?([^\"\\n]*)"));
        return place.match(QString::fromUtf8(file.readAll())).captured(1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_runtime.isValid());
        m_socket = QStringLiteral("quorrel-test-%1").arg(QCoreApplication::applicationPid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_weston.setProcessEnvironment(env);
        m_weston.setStandardOutputFile(path(QStringLiteral("weston.log")));
        m_weston.setStandardErrorFile(path(QStringLiteral("weston.log")), QIODevice::Append);
        m_weston.start(QStringLiteral("weston"),
            { QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                QStringLiteral("--socket=") + m_socket, QStringLiteral("--width=%1").arg(kScreen.width()),
                QStringLiteral("--height=%1").arg(kScreen.height()), QStringLiteral("--no-config"),
                QStringLiteral("--idle-time=0"), QStringLiteral("--debug") });
        QVERIFY2(m_weston.waitForStarted(5000), "weston did not start");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_runtime.filePath(m_socket)), 15000);

        // A place from an X11 session of the same screen: its corner must stay as it was.
        QVERIFY(QDir().mkpath(path(QStringLiteral("config/Korvex"))));
        QFile settings(settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[CONFIG.%1x%2]\nMainFormPos=\"10,20,800,650\"\n")
                           .arg(kScreen.width())
                           .arg(kScreen.height())
                           .toUtf8());
        settings.close();

        QImage green(640, 480, QImage::Format_RGB32);
        green.fill(qRgb(0, 220, 0));
        QVERIFY(green.save(path(QStringLiteral("green.png"))));
    }

    void cleanupTestCase()
    {
        if (m_first)
            EndProcess(*m_first);
        EndProcess(m_weston);
    }

    void theWindowShowsThePicture()
    {
        m_first = launch({ QStringLiteral(QUORREL_SAMPLE) });
        QVERIFY(m_first);
        QImage shot;
        const bool shown = shows(lighthouseRed, shot);
        if (!shown)
            shot.save(path(QStringLiteral("first.png")));
        QVERIFY2(shown, qPrintable(QStringLiteral("no lighthouse on the screen; see %1").arg(path("first.png"))));
    }

    void aSecondStartForwardsItsPicture()
    {
        QVERIFY(m_first);
        const auto second = launch({ path(QStringLiteral("green.png")) });
        QVERIFY(second);
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAllStandardError(), QByteArray());
        QImage shot;
        const bool shown = shows(forwardedGreen, shot);
        if (!shown)
            shot.save(path(QStringLiteral("second.png")));
        QVERIFY2(shown, qPrintable(QStringLiteral("the forwarded picture is not shown; see %1").arg(path("second.png"))));
        QCOMPARE(m_first->state(), QProcess::Running);
    }

    void sigtermEndsItWithTheSettingsWritten()
    {
        QVERIFY(m_first);
        ::kill(pid_t(m_first->processId()), SIGTERM);
        QVERIFY(m_first->waitForFinished(15000));
        QCOMPARE(m_first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_first->exitCode(), 0);
        // The size it was given is kept; the corner is the stored one, not a guess.
        QCOMPARE(storedPlace(), QStringLiteral("10,20,800,650"));
        QFile settings(settingsFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY2(settings.readAll().contains("green.png"), "the forwarded picture is not in the recent list");
        // Nothing warned on the way: not the platform, not the program.
        const QByteArray errors = m_first->readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
