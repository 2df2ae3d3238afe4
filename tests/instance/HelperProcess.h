// SPDX-License-Identifier: MIT
// The instance tests' other processes: instance_helper (or a copy of it) run in a mode, its
// output read line by line.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <memory>

class HelperProcess
{
public:
    explicit HelperProcess(QString program = QStringLiteral(INSTANCE_HELPER))
        : m_program(std::move(program))
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
    }
    ~HelperProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool start(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("korvex.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.start(m_program, args);
        return m_process.waitForStarted(5000);
    }
    // Every line printed so far.
    QStringList lines()
    {
        // What the process has written by now, also without a turn of the event loop.
        while (m_process.waitForReadyRead(0)) { }
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        QStringList all = m_output.split(QLatin1Char('\n'));
        all.removeLast(); // the unfinished rest
        return all;
    }
    // Waits for a line that starts with prefix; the line, or an empty text.
    QString waitForLine(const QString& prefix, int timeoutMs = 10000)
    {
        QString found;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (const QString& line : lines())
                    if (line.startsWith(prefix))
                        found = line;
                return !found.isEmpty();
            },
            timeoutMs);
        return seen ? found : QString();
    }
    // Everything written to the error channel (where the traces go) so far.
    QString traces()
    {
        while (m_process.waitForReadyRead(0)) { }
        m_traces += QString::fromUtf8(m_process.readAllStandardError());
        return m_traces;
    }
    bool waitForFinished(int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }

private:
    QString m_program;
    QProcess m_process;
    QString m_output;
    QString m_traces;
};

// Points XDG_RUNTIME_DIR of this process and of every helper it starts at a private folder.
// Call first in main, before anything asks for the runtime folder.
inline void usePrivateRuntime(const QString& folder)
{
    qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit());
}
