// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <type_traits>

// A private X server (Xvfb) with a small window manager (openbox), for end-to-end runs of the
// real program. Without a window manager X11 activates no window.
class XSession
{
public:
    XSession();
    ~XSession();

    // Starts both; false (with a reason in Error()) when either does not come up.
    bool start(QSize screen = QSize(1280, 1024));
    QString display() const { return m_display; }
    QString Error() const { return m_error; }

    // Runs xdotool with args on the session's display; its standard output, trimmed.
    QString xdotool(const QStringList& args, int timeoutMs = 15000) const;
    // The client area of a window, in screen pixels.
    QRect windowGeometry(const QString& window) const;
    // The visible window of a started program once the window manager has placed it; empty
    // when none comes up.
    QString placedWindowOf(const QProcess& program) const;

private:
    QString m_display;
    QString m_error;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};

// Ends a process the polite way (SIGTERM), and with SIGKILL when it does not end in a while.
void EndProcess(QProcess& process);

// The main() of an end-to-end suite: starts a session, points `current` at it, and runs the
// suite in an application of type App. An App with a GUI (QApplication) runs on the session's
// display, so that the suite's own windows share the X server with the program's.
template<class Suite, class App = QCoreApplication>
int runSuiteInXSession(int argc, char** argv, XSession*& current, QSize screen = QSize(1280, 1024))
{
    XSession session;
    if (!session.start(screen)) {
        qCritical("%s", qPrintable(session.Error()));
        return 1;
    }
    current = &session;
    if constexpr (std::is_base_of_v<QGuiApplication, App>) {
        qputenv("DISPLAY", session.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    App app(argc, argv);
    Suite suite;
    return QTest::qExec(&suite, argc, argv);
}
