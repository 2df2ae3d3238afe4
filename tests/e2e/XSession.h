// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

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

private:
    QString m_display;
    QString m_error;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};
