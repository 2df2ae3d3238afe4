// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdio>
#include <mutex>

namespace Quorrel {

// What a batch run tells its user, from any of its worker threads. Each written file is a
// line on the standard output ("picture -> result") and each failure a line on the standard
// error; on a terminal a status line below them counts the pictures done. For scripts (json)
// the standard output holds one JSON object a picture, one a line, and nothing else: the
// written lines then go to the standard error too.
class BatchProgress
{
public:
    BatchProgress(std::FILE* out, std::FILE* err, bool terminal, int total, bool json = false);

    void started(const QString& picture);
    // How far a long picture has come; shown on the status line.
    void progressed(const QString& picture, int percent);
    // The picture's result was written, in milliseconds from its start; note says what its
    // format could not keep (composed over white, reduced to 8 bits), on the same line.
    void written(const QString& picture, const QString& result, const QString& note, qint64 milliseconds);
    void failed(const QString& picture, const QString& reason, qint64 milliseconds);
    // A message of a library on the way (a decoder's warning), on the standard error.
    void note(const QString& message);
    // The closing summary. The exit status of the run: 0 when nothing failed, else 1.
    int finish();

    // While it lives, Qt's messages go through note(), so that they do not break the status line.
    class MessageRoute
    {
    public:
        explicit MessageRoute(BatchProgress& progress);
        ~MessageRoute();
        MessageRoute(const MessageRoute&) = delete;
        MessageRoute& operator=(const MessageRoute&) = delete;
    };

private:
    void show(const QString& picture, int percent);
    void clearStatus();
    void drawStatus();
    void report(const QString& picture, const QString& result, const QString& message, bool done, qint64 milliseconds);

    std::mutex m_mutex;
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_terminal;
    bool m_json;
    int m_total;
    int m_done = 0;
    int m_failed = 0;
    QString m_current;
    int m_percent = -1; // of the current picture; -1 while it has told none
};

} // namespace Quorrel
