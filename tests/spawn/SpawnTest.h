// SPDX-License-Identifier: MIT
// What the process tests share: the helper's path, the debugger output caught as lines, and
// JSON files the helper writes.
#pragma once

#include "Korvex.Types.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

inline const QString kHelper = QStringLiteral(SPAWN_HELPER);

// The debugger output of this process, one entry per message.
inline QStringList& traces()
{
    static QStringList lines;
    return lines;
}
inline void catchTraces()
{
    traces().clear();
    Korvex::Types::OutputDebugString = [](const QString& text) { traces().append(text); };
}

inline QJsonDocument readJson(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
}

inline QStringList readStrings(const QString& fileName)
{
    QStringList result;
    for (const QJsonValue& value : readJson(fileName).array())
        result.append(value.toString());
    return result;
}
