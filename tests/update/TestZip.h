// SPDX-License-Identifier: MIT
// ZIP archives made by the tests with libzip: entries with names, modes and encryption of the
// test's choosing.
#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

struct Entry
{
    QByteArray name;
    QByteArray data;
    // Unix mode for the external attributes; 0 leaves libzip's default.
    quint32 mode = 0;
    bool encrypted = false;
    // The entry's time stamp; 0 leaves libzip's (the time of writing).
    time_t mtime = 0;
};

// Writes a ZIP archive with libzip; false when libzip refused.
inline bool writeZip(const QString& path, const QList<Entry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const Entry& e : entries) {
        zip_int64_t index = 0;
        if (e.name.endsWith('/')) {
            index = zip_dir_add(zip, e.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip frees the copy when the archive is written.
            void* copy = malloc(size_t(qMax<qsizetype>(e.data.size(), 1)));
            memcpy(copy, e.data.constData(), size_t(e.data.size()));
            zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(e.data.size()), 1);
            index = zip_file_add(zip, e.name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        if (index < 0)
            return false;
        if (e.mode)
            zip_file_set_external_attributes(
                zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
        if (e.mtime && zip_file_set_mtime(zip, zip_uint64_t(index), e.mtime, 0) != 0)
            return false;
        if (e.encrypted && zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0)
            return false;
    }
    return zip_close(zip) == 0;
}

// A folder's files, as an archive of their relative names and time stamps.
inline bool zipFolder(const QString& dir, const QString& zipPath)
{
    QList<Entry> entries;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        entries << Entry { QDir(dir).relativeFilePath(path).toUtf8(), f.readAll(),
            quint32(0100000 | ((f.permissions() & QFileDevice::ExeOwner) ? 0755 : 0644)), false,
            time_t(QFileInfo(path).lastModified().toSecsSinceEpoch()) };
    }
    return writeZip(zipPath, entries);
}
