// Stands in for the system's global atom table, shared by all programs of one user.
// SPDX-License-Identifier: MIT
#include "Atoms.h"

#include "LastError.h"
#include "Exceptions.h"
#include "RuntimeDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kLockWaitMs = 5000;

struct Entry
{
    ATOM atom = 0;
    quint32 count = 0;
    QString name;
};

// The exclusive lock on the table for one call.
class TableLock
{
public:
    explicit TableLock(const QString& dir)
    {
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/.lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = quint32(errno);
            return;
        }
        // Bounded: a program that hangs while holding the lock must not hang its callers.
        const QDeadlineTimer deadline(kLockWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_error = quint32(errno);
                return;
            }
            if (deadline.hasExpired()) {
                m_error = EWOULDBLOCK;
                return;
            }
            QThread::msleep(5);
        }
        m_locked = true;
    }
    ~TableLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the flock
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    bool locked() const { return m_locked; }
    quint32 error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_locked = false;
    quint32 m_error = 0;
};

QString entryPath(const QString& dir, ATOM atom)
{
    return dir + QLatin1Char('/') + QStringLiteral("%1").arg(atom, 4, 16, QLatin1Char('0')).toUpper();
}

// A file that is not an atom of this table (wrong name, unreadable, malformed) is no atom.
std::optional<Entry> readEntry(const QString& dir, ATOM atom)
{
    QFile file(entryPath(dir, atom));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.read(4096);
    const qsizetype newline = content.indexOf('\n');
    if (newline < 0)
        return std::nullopt;
    bool ok = false;
    const quint32 count = content.left(newline).toUInt(&ok);
    QByteArray name = content.mid(newline + 1);
    if (name.endsWith('\n'))
        name.chop(1);
    if (!ok || count == 0 || name.isEmpty())
        return std::nullopt;
    return Entry { atom, count, QString::fromUtf8(name) };
}

std::optional<Entry> findByName(const QString& dir, const QString& name)
{
    const QString key = name.toUpper();
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        if (file.size() != 4)
            continue;
        bool ok = false;
        const uint number = file.toUInt(&ok, 16);
        if (!ok || number < MinGlobalAtom || file != file.toUpper())
            continue;
        if (auto entry = readEntry(dir, ATOM(number)); entry && entry->name.toUpper() == key)
            return entry;
    }
    return std::nullopt;
}

// Writes the entry whole or not at all.
quint32 writeEntry(const QString& dir, const Entry& entry)
{
    QSaveFile file(entryPath(dir, entry.atom));
    if (!file.open(QIODevice::WriteOnly))
        return EIO;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::number(entry.count) + '\n' + entry.name.toUtf8() + '\n');
    return file.commit() ? 0 : EIO;
}

bool validName(const QString& name)
{
    return !name.isEmpty() && name.size() <= MaxAtomNameLength && !name.contains(QLatin1Char('\n'))
        && !name.contains(QChar(0));
}

// Runs change on the locked table; its answer, or 0 with the last error set.
template<class Change>
ATOM underLock(Change change)
{
    QString dir;
    try {
        dir = AtomTableDir();
    } catch (const EOSError& error) {
        SetLastError(error.ErrorCode());
        return 0;
    }
    TableLock lock(dir);
    if (!lock.locked()) {
        SetLastError(lock.error());
        return 0;
    }
    return change(dir);
}

} // namespace

QString AtomTableDir()
{
    const QString dir = RuntimeDir() + QStringLiteral("/atoms");
    EnsurePrivateDir(dir);
    return dir;
}

ATOM GlobalAddAtom(const QString& name)
{
    if (!validName(name)) {
        SetLastError(EINVAL);
        return 0;
    }
    return underLock([&](const QString& dir) -> ATOM {
        std::optional<Entry> entry = findByName(dir, name);
        if (entry) {
            ++entry->count;
        } else {
            entry = Entry { 0, 1, name };
            for (uint number = MinGlobalAtom; number <= 0xFFFF; ++number) {
                if (!QFile::exists(entryPath(dir, ATOM(number)))) {
                    entry->atom = ATOM(number);
                    break;
                }
            }
            if (entry->atom == 0) {
                SetLastError(ENOSPC);
                return 0;
            }
        }
        if (const quint32 error = writeEntry(dir, *entry)) {
            SetLastError(error);
            return 0;
        }
        SetLastError(0);
        return entry->atom;
    });
}

ATOM GlobalFindAtom(const QString& name)
{
    if (!validName(name)) {
        SetLastError(EINVAL);
        return 0;
    }
    return underLock([&](const QString& dir) -> ATOM {
        const std::optional<Entry> entry = findByName(dir, name);
        SetLastError(entry ? 0 : ENOENT);
        return entry ? entry->atom : 0;
    });
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    if (atom < MinGlobalAtom) {
        SetLastError(EINVAL);
        return atom;
    }
    bool failed = true;
    underLock([&](const QString& dir) -> ATOM {
        std::optional<Entry> entry = readEntry(dir, atom);
        if (!entry) {
            SetLastError(ENOENT);
            return 0;
        }
        quint32 error = 0;
        if (--entry->count == 0)
            error = QFile::remove(entryPath(dir, atom)) ? 0 : EIO;
        else
            error = writeEntry(dir, *entry);
        SetLastError(error);
        failed = error != 0;
        return 0;
    });
    return failed ? atom : 0;
}

quint32 GlobalGetAtomName(ATOM atom, QString& buffer, int size)
{
    buffer.clear();
    if (atom < MinGlobalAtom || size <= 1) {
        SetLastError(EINVAL);
        return 0;
    }
    return underLock([&](const QString& dir) -> ATOM {
        const std::optional<Entry> entry = readEntry(dir, atom);
        if (!entry) {
            SetLastError(ENOENT);
            return 0;
        }
        buffer = entry->name.left(size - 1);
        SetLastError(0);
        return ATOM(buffer.size());
    });
}

} // namespace Platform
