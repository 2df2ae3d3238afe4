// SPDX-License-Identifier: MIT
// A folder tree's files and their contents, to compare an install before and after.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

inline QMap<QString, QByteArray> treeSnapshot(const QString& dir)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QString rel = QDir(dir).relativeFilePath(path);
        if (QFileInfo(path).isDir())
            result.insert(rel + QLatin1Char('/'), {});
        else if (file.open(QIODevice::ReadOnly))
            result.insert(rel, file.readAll());
    }
    return result;
}

inline bool writeTestFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
