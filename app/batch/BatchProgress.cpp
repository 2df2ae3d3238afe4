// SPDX-License-Identifier: MIT
#include "BatchProgress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <atomic>

namespace Quorrel {

namespace {

std::atomic<BatchProgress*> g_routed = nullptr;
QtMessageHandler g_previous = nullptr;

// The codec layer's notes say what happened to a picture (metadata left out, say). What Qt's
// image readers and the libraries under them complain of only repeats, less clearly, the
// failure line the run prints for that picture: it is left out.
bool isOurs(const QMessageLogContext& context)
{
    return context.category && QLatin1String(context.category).startsWith(QLatin1String("korvex."));
}

void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    BatchProgress* progress = g_routed.load();
    if (progress && type != QtFatalMsg) {
        if (isOurs(context))
            progress->note(message);
    } else if (g_previous) {
        g_previous(type, context, message);
    }
}

void print(std::FILE* file, const QString& text)
{
    std::fputs(text.toUtf8().constData(), file);
    std::fflush(file);
}

} // namespace

BatchProgress::BatchProgress(std::FILE* out, std::FILE* err, bool terminal, int total, bool json)
    : m_out(out)
    , m_err(err)
    , m_terminal(terminal)
    , m_json(json)
    , m_total(total)
{
}

void BatchProgress::started(const QString& picture)
{
    const std::lock_guard lock(m_mutex);
    show(picture, -1);
}

void BatchProgress::progressed(const QString& picture, int percent)
{
    if (!m_terminal)
        return;
    const std::lock_guard lock(m_mutex);
    show(picture, percent);
}

void BatchProgress::show(const QString& picture, int percent)
{
    // A status line that wraps could not be drawn over: long names keep their end.
    constexpr int shown = 60;
    m_current = picture.size() > shown ? QStringLiteral("...") + picture.right(shown - 3) : picture;
    m_percent = percent;
    drawStatus();
}

void BatchProgress::written(const QString& picture, const QString& result, const QString& note, qint64 milliseconds)
{
    const std::lock_guard lock(m_mutex);
    ++m_done;
    clearStatus();
    const QString told = note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(note);
    print(m_json ? m_err : m_out, QStringLiteral("%1 -> %2%3\n").arg(picture, result, told));
    report(picture, result, note, true, milliseconds);
    drawStatus();
}

void BatchProgress::failed(const QString& picture, const QString& reason, qint64 milliseconds)
{
    const std::lock_guard lock(m_mutex);
    ++m_done;
    ++m_failed;
    clearStatus();
    print(m_err, QStringLiteral("quorrel: %1: %2\n").arg(picture, reason));
    report(picture, QString(), reason, false, milliseconds);
    drawStatus();
}

// A written picture's message is its note, a failed one's the reason.
void BatchProgress::report(
    const QString& picture, const QString& result, const QString& message, bool done, qint64 milliseconds)
{
    if (!m_json)
        return;
    const QJsonObject line { { QStringLiteral("input"), picture },
        { QStringLiteral("output"), done ? QJsonValue(result) : QJsonValue() },
        { QStringLiteral("status"), done ? QStringLiteral("written") : QStringLiteral("failed") },
        { QStringLiteral("message"), message }, { QStringLiteral("milliseconds"), milliseconds } };
    print(m_out, QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

void BatchProgress::note(const QString& message)
{
    const std::lock_guard lock(m_mutex);
    clearStatus();
    print(m_err, message + QLatin1Char('\n'));
    drawStatus();
}

BatchProgress::MessageRoute::MessageRoute(BatchProgress& progress)
{
    g_routed = &progress;
    g_previous = qInstallMessageHandler(routeMessage);
}

BatchProgress::MessageRoute::~MessageRoute()
{
    qInstallMessageHandler(g_previous);
    g_routed = nullptr;
}

int BatchProgress::finish()
{
    const std::lock_guard lock(m_mutex);
    clearStatus();
    const int written = m_done - m_failed;
    if (m_failed == 0)
        print(m_err, QStringLiteral("%1 of %2 pictures written\n").arg(written).arg(m_total));
    else
        print(m_err,
            QStringLiteral("%1 of %2 pictures written, %3 failed\n").arg(written).arg(m_total).arg(m_failed));
    return m_failed == 0 ? 0 : 1;
}

void BatchProgress::clearStatus()
{
    if (m_terminal)
        print(m_err, QStringLiteral("\r\x1b[K"));
}

void BatchProgress::drawStatus()
{
    if (!m_terminal)
        return;
    const int width = QString::number(m_total).size();
    print(m_err,
        QStringLiteral("\r\x1b[K[%1/%2] %3")
            .arg(m_done, width)
            .arg(m_total)
            .arg(m_done >= m_total ? QStringLiteral("done")
                    : m_percent < 0 ? m_current
                                    : QStringLiteral("%1 %2 %").arg(m_current).arg(m_percent)));
}

} // namespace Quorrel
