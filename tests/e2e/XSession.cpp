// SPDX-License-Identifier: MIT
#include "XSession.h"

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace {

bool waitFor(const std::function<bool()>& ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (ready())
            return true;
        QThread::msleep(50);
    }
    return ready();
}

void stop(std::unique_ptr<QProcess>& process)
{
    if (process)
        EndProcess(*process);
}

} // namespace

void EndProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
}

XSession::XSession() = default;

XSession::~XSession()
{
    stop(m_windowManager);
    stop(m_server);
}

bool XSession::start(QSize screen)
{
    // Xvfb picks a free display itself and writes its number to our pipe once it accepts
    // clients (-displayfd), so two runs on one machine never take the same display.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
            QStringLiteral("tcp") });
    QByteArray announced;
    QDeadlineTimer deadline(15000);
    if (m_server->waitForStarted(5000)) {
        while (!announced.contains('\n') && m_server->waitForReadyRead(int(deadline.remainingTime())))
            announced += m_server->readAllStandardOutput();
    }
    bool numbered = false;
    const int number = announced.trimmed().toInt(&numbered);
    if (!numbered) {
        m_error = QStringLiteral("Xvfb did not announce a display");
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (!m_windowManager->waitForStarted(5000)) {
        m_error = QStringLiteral("openbox did not start");
        return false;
    }
    // The window manager is up once it has announced itself on the root window.
    const bool managed = waitFor(
        [&] {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start(QStringLiteral("xprop"),
                { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
            xprop.waitForFinished(3000);
            return xprop.readAllStandardOutput().contains("window id");
        },
        10000);
    if (!managed) {
        m_error = QStringLiteral("openbox did not take the display");
        return false;
    }
    return true;
}

QString XSession::xdotool(const QStringList& args, int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString XSession::placedWindowOf(const QProcess& program) const
{
    const QString window = xdotool({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(program.processId()) })
                               .section(QLatin1Char('\n'), 0, 0);
    // Placed by the window manager once it has a size on the screen.
    if (window.isEmpty() || !waitFor([&] { return windowGeometry(window).width() > 0; }, 5000))
        return {};
    return window;
}

QRect XSession::windowGeometry(const QString& window) const
{
    // xwininfo reports the client area's place on the screen also for windows that the
    // window manager has put into a frame.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
    process.waitForFinished(10000);
    QRect geometry;
    const QStringList lines
        = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
        const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (key == QLatin1String("Absolute upper-left X"))
            geometry.moveLeft(value);
        else if (key == QLatin1String("Absolute upper-left Y"))
            geometry.moveTop(value);
        else if (key == QLatin1String("Width"))
            geometry.setWidth(value);
        else if (key == QLatin1String("Height"))
            geometry.setHeight(value);
    }
    return geometry;
}
