// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Journal.h"

#include <QFile>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvex {

namespace {

const QByteArray kHeader = QByteArrayLiteral("KORVEX-INSTALL-JOURNAL 1\n");
const QString kTemp = QStringLiteral("T"); // T temp dest: a file being written beside dest
const QString kReplaced = QStringLiteral("R"); // R dest backup: dest's old content kept as backup
const QString kCreated = QStringLiteral("C"); // C dest: a file that did not exist before
const QString kFolder = QStringLiteral("D"); // D dir: a folder that did not exist before
const QString kCommit = QStringLiteral("COMMIT");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QString& path, struct stat* st = nullptr)
{
    struct stat local
    {
    };
    return ::lstat(native(path).constData(), st ? st : &local) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

void syncFolderOf(const QString& path)
{
    const QString dir = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int fd = ::open(
        native(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies source to a new file temp (which must not exist) with source's mode and time.
bool copyToNew(const QString& source, const QString& temp)
{
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(in);
        errno = e;
        return false;
    }
    const int out
        = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        errno = e;
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                ok = false;
            else if (w > 0)
                done += w;
        }
        if (!ok)
            break;
    }
    const timespec times[2] = { st.st_atim, st.st_mtim };
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    const int e = errno;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        ::unlink(native(temp).constData());
        errno = e ? e : EIO;
    }
    return ok;
}

QString decode(const QByteArray& field)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

} // namespace

QString TInstallJournal::PathFor(const QString& installDir, const QString& progName)
{
    QString dir = installDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QLatin1Char('.') + progName + QStringLiteral(".update-journal");
}

TInstallJournal::~TInstallJournal()
{
    close();
}

void TInstallJournal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TInstallJournal::Begin(const QString& path)
{
    close();
    m_path = path;
    m_lines.clear();
    m_fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    if (::write(m_fd, kHeader.constData(), size_t(kHeader.size())) != kHeader.size() || ::fsync(m_fd) != 0) {
        const int e = errno;
        close();
        ::unlink(native(path).constData());
        errno = e;
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool TInstallJournal::append(const QString& tag, const QStringList& paths)
{
    QByteArray line = tag.toLatin1();
    for (const QString& p : paths)
        line += ' ' + native(p).toPercentEncoding("/");
    line += '\n';
    if (m_fd < 0 || ::write(m_fd, line.constData(), size_t(line.size())) != line.size()
        || ::fdatasync(m_fd) != 0)
        return false;
    m_lines << QString::fromLatin1(line.chopped(1));
    return true;
}

bool TInstallJournal::MakeFolder(const QString& dir)
{
    struct stat st
    {
    };
    if (exists(dir, &st)) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (!append(kFolder, { dir }))
        return false;
    return ::mkdir(native(dir).constData(), 0755) == 0;
}

bool TInstallJournal::PlaceFile(const QString& source, const QString& dest, bool replace)
{
    const QString temp = dest + QStringLiteral(".update-new");
    const QString backup = dest + QStringLiteral(".update-old");
    if (!replace && exists(dest)) {
        errno = EEXIST;
        return false;
    }
    // Leftovers of an installer that died were undone at start; names of ours only.
    ::unlink(native(temp).constData());
    if (!append(kTemp, { temp, dest }) || !copyToNew(source, temp))
        return false;
    bool ok = false;
    if (replace && exists(dest)) {
        ::unlink(native(backup).constData());
        // The old file stays reachable under the backup name; the rename then swaps the new
        // content in at once, so a program running from dest keeps its own file.
        ok = append(kReplaced, { dest, backup })
            && ::link(native(dest).constData(), native(backup).constData()) == 0
            && ::rename(native(temp).constData(), native(dest).constData()) == 0;
    } else {
        // link fails when dest exists: nothing is ever replaced unasked.
        ok = ::link(native(temp).constData(), native(dest).constData()) == 0 && append(kCreated, { dest });
    }
    const int e = errno;
    ::unlink(native(temp).constData());
    syncFolderOf(dest);
    errno = e;
    return ok;
}

bool TInstallJournal::Commit()
{
    if (!append(kCommit, {}))
        return false;
    close();
    return Recover(m_path) == TRecovery::Finished;
}

bool TInstallJournal::Rollback()
{
    close();
    return Recover(m_path) == TRecovery::RolledBack;
}

TInstallJournal::TRecovery TInstallJournal::Recover(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return TRecovery::None;
    if (!file.open(QIODevice::ReadOnly))
        return TRecovery::Failed;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    bool committed = false;
    QList<QList<QByteArray>> steps;
    for (const QByteArray& line : lines) {
        if (line == kCommit.toLatin1())
            committed = true;
        else if (!line.isEmpty() && !line.startsWith("KORVEX-"))
            steps << line.split(' ');
    }
    bool ok = true;
    if (committed) {
        for (const auto& step : steps)
            if (step.value(0) == "R" && step.size() == 3)
                ::unlink(native(decode(step[2])).constData());
    } else {
        QStringList created;
        for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
            const QByteArray& tag = it->value(0);
            const QString a = decode(it->value(1));
            const QString b = decode(it->value(2));
            if (tag == "C") {
                created << a;
                ok = (::unlink(native(a).constData()) == 0 || errno == ENOENT) && ok;
            } else if (tag == "R") {
                struct stat kept
                {
                }, d {};
                // Died between keeping the backup and swapping the new file in: the backup is
                // a second name of the old file itself, and a rename onto the same file does
                // nothing, so the second name is removed instead.
                if (exists(b, &kept) && exists(a, &d) && sameFile(kept, d))
                    ok = ::unlink(native(b).constData()) == 0 && ok;
                else if (exists(b))
                    ok = ::rename(native(b).constData(), native(a).constData()) == 0 && ok;
            } else if (tag == "T") {
                struct stat t
                {
                }, d {};
                // Died between linking the new file into place and recording it.
                if (!created.contains(b) && exists(a, &t) && exists(b, &d) && sameFile(t, d))
                    ::unlink(native(b).constData());
                ::unlink(native(a).constData());
            } else if (tag == "D") {
                ::rmdir(native(a).constData());
            }
        }
    }
    if (!ok)
        return TRecovery::Failed;
    ::unlink(native(path).constData());
    syncFolderOf(path);
    return committed ? TRecovery::Finished : TRecovery::RolledBack;
}

} // namespace Korvex
