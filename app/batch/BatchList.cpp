// SPDX-License-Identifier: MIT
#include "BatchList.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace Quorrel {

QStringList ReadPictureList(QIODevice& list, bool nul)
{
    QStringList names;
    const char end = nul ? '\0' : '\n';
    for (QByteArray name : list.readAll().split(end)) {
        // A list written on Windows ends its lines with CR LF.
        if (!nul && name.endsWith('\r'))
            name.chop(1);
        if (!name.isEmpty())
            names.append(QFile::decodeName(name));
    }
    return names;
}

bool ReadPictureListFile(const QString& path, bool nul, QStringList& names, QString& error)
{
    QFile file;
    const bool opened = path == QLatin1String("-")
        ? file.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
        : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("--files-from %1: %2").arg(path, file.errorString());
        return false;
    }
    names = ReadPictureList(file, nul);
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("--files-from %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QStringList ShareOf(QStringList pictures, int shard, int shards)
{
    std::sort(pictures.begin(), pictures.end());
    const qsizetype count = pictures.size();
    const qsizetype begin = count * (shard - 1) / shards;
    const qsizetype end = count * shard / shards;
    return pictures.mid(begin, end - begin);
}

} // namespace Quorrel
