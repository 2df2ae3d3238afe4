// Stands in for the system's end-of-session message to a running program.
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

namespace Platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so that a program asked to
// end (log-out, shut-down, kill) closes its main window the normal way and keeps its settings.
class TTerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TTerminationWatcher(QObject* parent = nullptr);
    ~TTerminationWatcher() override;

Q_SIGNALS:
    void TerminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Platform
