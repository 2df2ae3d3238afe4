// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Unzip.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <zip.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace Korvex {

namespace {

struct ZipCloser
{
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The Unix mode an entry carries, 0 when it was made elsewhere.
mode_t entryMode(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX)
        return 0;
    return mode_t(attributes >> 16);
}

QString makeFolders(const QString& destDir, const QString& relative)
{
    QString path = destDir;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
            return QStringLiteral("Cannot create the folder \"%1\": %2")
                .arg(path, QString::fromLocal8Bit(strerror(errno)));
        struct stat st
        {
        };
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QStringLiteral("\"%1\" is not a folder").arg(path);
    }
    return {};
}

} // namespace

bool IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    QStringList parts = name.split(QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QString UnzipUpdate(const QString& archive, const QString& destDir, qint64 maxTotalBytes)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return QStringLiteral("Not a readable ZIP archive: %1").arg(text);
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || count > kMaxUpdateEntries)
        return QStringLiteral("The archive holds more than %1 entries").arg(kMaxUpdateEntries);

    // Every entry is checked before the first byte is written.
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return QStringLiteral("Entry %1 cannot be read").arg(i);
        const QString name = QString::fromUtf8(st.name);
        if (!IsSafeEntryName(name))
            return QStringLiteral("The entry \"%1\" has an unsafe name").arg(name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("The entry \"%1\" is encrypted").arg(name);
        const mode_t mode = entryMode(zip.get(), zip_uint64_t(i));
        if (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode))
            return QStringLiteral("The entry \"%1\" is a link or a device").arg(name);
        if (st.valid & ZIP_STAT_SIZE)
            declared += qint64(st.size);
        if (declared > maxTotalBytes)
            return QStringLiteral("The archive unpacks to more than %1 bytes").arg(maxTotalBytes);
    }

    qint64 written = 0;
    char buffer[64 * 1024];
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip.get(), zip_uint64_t(i), 0));
        if (name.endsWith(QLatin1Char('/'))) {
            if (const QString e = makeFolders(destDir, name); !e.isEmpty())
                return e;
            continue;
        }
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            if (const QString e = makeFolders(destDir, name.left(slash)); !e.isEmpty())
                return e;
        const mode_t mode = entryMode(zip.get(), zip_uint64_t(i));
        const QString path = destDir + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(path).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode & 0111) ? 0755 : 0644);
        if (fd < 0)
            return QStringLiteral("Cannot create \"%1\": %2")
                .arg(path, QString::fromLocal8Bit(strerror(errno)));
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        QString failure;
        if (!in)
            failure = QStringLiteral("Cannot read the entry \"%1\": %2")
                          .arg(name, QString::fromUtf8(zip_strerror(zip.get())));
        while (failure.isEmpty()) {
            const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
            if (n < 0) {
                failure = QStringLiteral("Cannot read the entry \"%1\": %2")
                              .arg(name, QString::fromUtf8(zip_file_strerror(in.get())));
                break;
            }
            if (n == 0)
                break;
            // Declared sizes may lie; the bytes themselves are counted too.
            written += n;
            if (written > maxTotalBytes) {
                failure = QStringLiteral("The archive unpacks to more than %1 bytes").arg(maxTotalBytes);
                break;
            }
            for (zip_int64_t done = 0; done < n;) {
                const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    failure = QStringLiteral("Cannot write \"%1\": %2")
                                  .arg(path, QString::fromLocal8Bit(strerror(errno)));
                    break;
                }
                done += w;
            }
        }
        // The file keeps the archive's time stamp, as the installed copy of an earlier
        // release does: a file already in place is then recognised as such.
        zip_stat_t st;
        if (failure.isEmpty() && zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) == 0
            && (st.valid & ZIP_STAT_MTIME)) {
            const timespec times[2] = { { 0, UTIME_OMIT }, { st.mtime, 0 } };
            ::futimens(fd, times);
        }
        if (::close(fd) != 0 && failure.isEmpty())
            failure = QStringLiteral("Cannot write \"%1\": %2")
                          .arg(path, QString::fromLocal8Bit(strerror(errno)));
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

} // namespace Korvex
