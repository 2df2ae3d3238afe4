// SPDX-License-Identifier: MIT
// The library's diagnostic lines (category "korvex", debug level shown), kept for a suite to
// look at: what a failed load reports, and how often.
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace TraceLines {

inline QStringList& lines()
{
    static QStringList kept;
    return kept;
}

// From here on the lines are shown and kept (other messages are dropped).
inline void collect()
{
    QLoggingCategory::setFilterRules(QStringLiteral("korvex.debug=true"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QByteArray(context.category) == "korvex")
            lines() << text;
    });
}

} // namespace TraceLines
