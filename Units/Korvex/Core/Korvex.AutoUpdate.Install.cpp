// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Install.h"

#include "Korvex.AutoUpdate.Texts.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.SysFuncs.h"
#include "LastError.h"
#include "System.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvex::Updater {

namespace {

QString noSlash(QString dir)
{
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

bool isLogFile(const QString& path)
{
    return samePath(path, LogFile());
}

QString exeFile()
{
    return Platform::ParamStr(0);
}

// The folder build output lands in is left for its parent: Debug or Release, then Win32 or Win64.
QString raised(const QString& targetDir)
{
    QString dir = noSlash(targetDir);
    auto up = [&dir](std::initializer_list<const char*> names) {
        const QString last = fileNameOf(dir);
        for (const char* n : names)
            if (last.compare(QLatin1String(n), Qt::CaseInsensitive) == 0
                && dir.lastIndexOf(QLatin1Char('/')) > 0) {
                dir = dir.left(dir.lastIndexOf(QLatin1Char('/')));
                return;
            }
    };
    up({ "Debug", "Release" });
    up({ "Win32", "Win64" });
    return dir;
}

} // namespace

QString UpdateDir()
{
    const QString base = BaseDir();
    if (base.trimmed().isEmpty())
        return {};
    const QString dir = base + ProgName() + QLatin1Char('/');
    if (!QDir().mkpath(dir))
        return {};
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

bool IsZipFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

bool DeleteSingleFile(const QString& fileName)
{
    const bool ok = ::unlink(QFile::encodeName(fileName).constData()) == 0;
    LOG(QStringLiteral("DEL ") + Quoted(fileName) + QStringLiteral(": ")
        + (ok ? QStringLiteral("OK") : QStringLiteral("Failed")));
    return ok;
}

bool KillTree(const QString& dir, bool removeDirs)
{
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!KillTree(path, true))
                return false;
            if (removeDirs && !QDir().rmdir(path))
                return false;
        } else if (!isLogFile(path) && !DeleteSingleFile(path)) {
            return false;
        }
    }
    return true;
}

bool ProtectedDirectory(const QString& dir)
{
    const int fd = CreateTmpFileDir(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

bool MoveFile(const QString& src, const QString& dst, TInstallJournal& journal)
{
    if (samePath(src, dst) || isLogFile(src) || samePath(dst, exeFile()))
        return true;
    if (samePath(src, exeFile()))
        return journal.PlaceFile(src, dst, true);
    const QFileInfo s(src);
    const QFileInfo d(dst);
    // Time stamps count as the same within SameDateTime's tolerance: an archive keeps them to
    // two seconds only.
    if (d.exists() && s.size() == d.size()
        && SameDateTime(TPathStrHelper::GetTimeStamp(src), TPathStrHelper::GetTimeStamp(dst)))
        return DeleteSingleFile(src);
    // A plain move: it fails when dst exists.
    if (!journal.PlaceFile(src, dst, false))
        return false;
    ::unlink(QFile::encodeName(src).constData());
    return true;
}

bool MoveFiles(const QString& sourceDir, const QString& targetDir, TInstallJournal& journal)
{
    const QString up = raised(targetDir);
    const QString target = noSlash(targetDir);
    const QString exeName = fileNameOf(exeFile());
    const QFileInfoList entries = QDir(sourceDir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        bool ok = false;
        if (entry.isDir() && !entry.isSymLink())
            ok = journal.MakeFolder(up + QLatin1Char('/') + name)
                && MoveFiles(entry.absoluteFilePath(), up + QLatin1Char('/') + name, journal);
        else if (name == exeName)
            ok = MoveFile(entry.absoluteFilePath(), target + QLatin1Char('/') + name, journal);
        else
            ok = MoveFile(entry.absoluteFilePath(), up + QLatin1Char('/') + name, journal);
        if (!ok) {
            Platform::SetLastError(quint32(errno));
            return false;
        }
    }
    return true;
}

void Cleanup()
{
    const QString tmp = UpdateDir() + fileNameOf(exeFile());
    const bool gone = !QFileInfo::exists(tmp) || DeleteSingleFile(tmp);
    if (gone)
        RemoveLogAfterCleanUp();
}

TFileLock::TFileLock(const QString& name)
    : m_path(BaseDir() + name)
{
}

TFileLock::~TFileLock()
{
    Release();
}

bool TFileLock::Acquire(int timeoutMs)
{
    if (m_fd < 0) {
        QDir().mkpath(BaseDir());
        m_fd = ::open(
            QFile::encodeName(m_path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void TFileLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TFileLock::KeepUntilExit()
{
    // The descriptor is closed by the system when the process ends; O_CLOEXEC keeps it out of
    // the programs this process starts.
    m_fd = -1;
}

bool OwnedByPackageManager(const QString& file)
{
    // dpkg knows a file by the path it installed, which on a merged /usr is not always the
    // path with links resolved (/bin/sh, not /usr/bin/dash): both are asked for.
    const QStringList paths
        = QStringList { QFileInfo(file).absoluteFilePath(), QFileInfo(file).canonicalFilePath() };
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg-query"), { QStringLiteral("--search"), path });
        if (!dpkg.waitForFinished(5000)) {
            dpkg.kill();
            dpkg.waitForFinished(1000);
            continue;
        }
        if (dpkg.exitStatus() == QProcess::NormalExit && dpkg.exitCode() == 0)
            return true;
    }
    return false;
}

} // namespace Korvex::Updater
