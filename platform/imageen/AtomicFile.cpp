// SPDX-License-Identifier: MIT
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// The file the bytes end up in: a link's target, so that the link stays a link.
QString resolvedTarget(const QString& target)
{
    const QFileInfo info(target);
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return info.absoluteFilePath();
}

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

} // namespace

TAtomicFile::TAtomicFile(const QString& target)
    : m_target(resolvedTarget(target))
{
}

TAtomicFile::~TAtomicFile()
{
    cancel();
}

bool TAtomicFile::fail()
{
    m_error = errno;
    cancel();
    return false;
}

QString TAtomicFile::hiddenName() const
{
    const QFileInfo target(m_target);
    return target.dir().filePath(QStringLiteral(".%1.%2.part")
            .arg(target.fileName(), QString::number(QRandomGenerator::global()->generate(), 36)));
}

bool TAtomicFile::open()
{
    struct stat existing = {};
    const bool replaces = ::stat(encoded(m_target).constData(), &existing) == 0;
    // Created with the umask applied as for any new file; a file written over keeps its mode.
    const mode_t mode = replaces ? existing.st_mode & 07777 : 0666;
    // A file without a name until it is complete: a process killed while writing leaves
    // nothing behind. File systems without unnamed files get a hidden named one.
    // It is named through /proc at commit, so only where /proc is there.
    static const bool canNameLater = ::access("/proc/self/fd", X_OK) == 0;
    errno = EOPNOTSUPP;
    if (canNameLater)
        m_fd = ::open(encoded(QFileInfo(m_target).absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    for (int tries = 0; m_fd == -1 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EEXIST) && tries < 100;
         ++tries) {
        m_temporary = hiddenName();
        m_fd = ::open(encoded(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    if (m_fd == -1) {
        m_temporary.clear();
        return fail();
    }
    if (replaces && ::fchmod(m_fd, mode) != 0)
        return fail();
    return true;
}

bool TAtomicFile::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return fail();
        }
        data += written;
        left -= written;
    }
    return true;
}

bool TAtomicFile::commit()
{
    // Synced before the rename: after a crash the name holds either the old or the whole new file.
    if (::fsync(m_fd) != 0)
        return fail();
    if (m_temporary.isEmpty()) {
        // The unnamed file gets a hidden name beside the target for the moment of the rename.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        int linked = -1;
        for (int tries = 0; linked != 0 && tries < 100; ++tries) {
            m_temporary = hiddenName();
            linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(m_temporary).constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST)
                break;
        }
        if (linked != 0) {
            m_temporary.clear();
            return fail();
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail();
    if (std::rename(encoded(m_temporary).constData(), encoded(m_target).constData()) != 0)
        return fail();
    m_temporary.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(encoded(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder != -1) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void TAtomicFile::cancel()
{
    if (m_fd != -1) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
    }
}

} // namespace Platform
