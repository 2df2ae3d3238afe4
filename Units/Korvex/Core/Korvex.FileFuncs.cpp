// SPDX-License-Identifier: MIT
#include "Korvex.FileFuncs.h"

#include "Exceptions.h"
#include "System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace Korvex {

using namespace PathRules;

namespace {

bool windows()
{
    return PathStyle() == TPathStyle::Windows;
}

QByteArray native(const QString& name)
{
    return QFile::encodeName(name);
}

bool lstatOf(const QString& name, struct stat& info)
{
    return !name.isEmpty() && ::lstat(native(name).constData(), &info) == 0;
}

bool statOf(const QString& name, struct stat& info)
{
    return !name.isEmpty() && ::stat(native(name).constData(), &info) == 0;
}

} // namespace

QString FileNameCompareStr(const QString& name)
{
    // Upper-casing may change a text's length for a few characters; the comparison form must
    // not, so those characters stay as they are.
    if (!windows())
        return name;
    QString result = name;
    for (QChar& c : result)
        c = c.toUpper();
    return result;
}

bool SameFileName(const QString& a, const QString& b)
{
    return TPathStrHelper::SameAs(a, b);
}

QString ReplaceFileStr(const QString& s, const QString& searchFor, const QString& replaceWith)
{
    QString result = s;
    if (searchFor.isEmpty())
        return result;
    const QString pattern = FileNameCompareStr(searchFor);
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = FileNameCompareStr(result).indexOf(pattern, from);
        if (p < 0)
            return result;
        result.replace(p, searchFor.size(), replaceWith);
        from = p + replaceWith.size();
    }
}

QString Backslash(const QString& dir)
{
    return IsBlank(dir) ? QString() : TDirStrHelper::Backslash(dir);
}

QString NameOnly(const QString& name)
{
    return DirExists(name) ? QString() : TPathStrHelper::NameOnly(name);
}

QString RandomFileName(int len, const ExtStr& ext)
{
    QString result;
    for (int i = 0; i < len; ++i)
        result += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    return ext.isEmpty() ? result : TNameStrHelper::NewExtension(result, ext);
}

QString ShortFileName(const QString& name)
{
    return name; // no short names here
}

QString QuotedFileName(const QString& name, bool /*dosChars: no OEM code page*/, bool quote, bool shortName)
{
    static const QString quotingChars = QStringLiteral(" &()+[]");
    const auto needsQuotes = [](const QString& s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return quotingChars.contains(c); });
    };
    const QString q = quote ? QStringLiteral("\"") : QString();
    QString result = name;
    if (FileExists(name) && shortName && std::any_of(name.begin(), name.end(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() >= 0x7F;
        }))
        result = ShortFileName(name);
    return needsQuotes(result) ? q + result + q : result;
}

bool FileExists(const QString& name)
{
    struct stat info;
    return statOf(name, info) && !S_ISDIR(info.st_mode);
}

bool DirExists(const QString& dir)
{
    // A link to a folder counts as the folder, as a junction does.
    const QString name = TDirStrHelper::NoBackslash(dir);
    struct stat info;
    return statOf(name, info) && S_ISDIR(info.st_mode);
}

quint32 FileAttr(const QString& name)
{
    struct stat info;
    if (!lstatOf(name, info))
        return 0;
    quint32 attr = 0;
    if (S_ISLNK(info.st_mode)) {
        attr |= faReparsePoint;
        struct stat target;
        if (statOf(name, target) && S_ISDIR(target.st_mode))
            attr |= faDirectory;
    } else if (S_ISDIR(info.st_mode)) {
        attr |= faDirectory;
    } else {
        attr |= faArchive;
    }
    if (access(native(name).constData(), W_OK) != 0)
        attr |= faReadOnly;
    if (QFileInfo(name).fileName().startsWith(QLatin1Char('.')))
        attr |= faHidden;
    return attr;
}

qint64 HugeSizeOfFile(const QString& name, bool followLinks)
{
    struct stat info;
    if (!lstatOf(name, info))
        return -1;
    if (S_ISLNK(info.st_mode) && followLinks) {
        struct stat target;
        return lstatOf(FinalSymLinkTarget(name), target) ? qint64(target.st_size) : -1;
    }
    return qint64(info.st_size);
}

QString GetFinalPathNameByHandle(int handle)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle));
}

bool IdenticalFiles(const QString& a, const QString& b)
{
    if (SameFileName(a, b))
        return true;
    const qint64 size = TPathStrHelper::FileSize(a);
    if (size < 0 || size != TPathStrHelper::FileSize(b))
        return false;
    if (size == 0)
        return true;
    const std::unique_ptr<TOwnedHandleStream> streamA = OpenFileStreamRO(a);
    const std::unique_ptr<TOwnedHandleStream> streamB = OpenFileStreamRO(b);
    const qint64 block = std::min<qint64>(size, 50 * 1024 * 1024);
    const auto readBlock = [block](TOwnedHandleStream& stream, const QString& name, qint64 left) {
        const qint64 wanted = std::min(block, left);
        QByteArray bytes = stream.ReadBytes(wanted);
        if (bytes.size() != wanted)
            throw Platform::EInOutError(QStringLiteral("Read error on \"%1\"").arg(name), EIO);
        return bytes;
    };
    for (qint64 left = size; left > 0; left -= block)
        if (readBlock(*streamA, a, left) != readBlock(*streamB, b, left))
            return false;
    return true;
}

QString SizeStr(qint64 size, int decimals, int unitSize)
{
    if (unitSize != 1000 && unitSize != 1024)
        throw Platform::EAssertionFailed(QStringLiteral("Assertion failure"));
    static const char units[] = { ' ', 'K', 'M', 'G', 'T', 'P', 'E' };
    double v = double(size);
    int i = 0;
    while (i < 6 && v >= unitSize) {
        v /= unitSize;
        ++i;
    }
    if (i == 0)
        return QStringLiteral("%1 bytes").arg(size);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStringLiteral("%1 %2%3").arg(locale.toString(v, 'f', decimals), QChar(QLatin1Char(units[i])),
        QChar(unitSize == 1024 ? u'b' : u'B'));
}

bool CopyFile(const QString& source, const QString& dest, bool failIfExist)
{
    const QString target
        = DirExists(dest) ? TDirStrHelper::Backslash(dest) + TPathStrHelper::NameOnly(source) : dest;
    if (failIfExist && QFileInfo::exists(target))
        return false;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    // Written beside the target and renamed over it: an existing target is replaced whole or
    // not at all.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        if (chunk.isEmpty() || output.write(chunk) != chunk.size()) {
            output.cancelWriting();
            return false;
        }
    }
    output.setPermissions(input.permissions());
    return output.commit();
}

bool TrashFile(const QString& name)
{
    if (!FileExists(name))
        return false;
    return QFile::moveToTrash(TPathStrHelper::FullName(name));
}

DirStr StripBuildDirs(const DirStr& programDir)
{
    DirStr result = TDirStrHelper::Backslash(programDir);
    for (;;) {
        const NameStr last = TDirStrHelper::LastDir(result);
        if (last.compare(QLatin1String("Win32"), Qt::CaseInsensitive) != 0
            && last.compare(QLatin1String("Debug"), Qt::CaseInsensitive) != 0)
            return result;
        const DirStr parent = TDirStrHelper::ParentDir(result);
        if (parent == result)
            return result;
        result = parent;
    }
}

DirStr XPATH()
{
    return StripBuildDirs(TPathStrHelper::PathOnly(Platform::ParamStr(0)));
}

DirStr ExistingDir(const DirStr& dir, const DirStr& defaultDir)
{
    const DirStr fallback = IsBlank(defaultDir) ? dir : defaultDir;
    if (IsBlank(dir))
        return fallback;
    DirStr result = dir;
    while (!TDirStrHelper::Exists(result)) {
        const DirStr parent = TDirStrHelper::ParentDir(result);
        // A root, or a relative name without a parent: nothing above to try.
        if (TDirStrHelper::IsRoot(result) || parent == result)
            return TDirStrHelper::Backslash(fallback);
        result = parent;
    }
    return result;
}

QString CurrDir(TDriveLetter /*drive: one tree, one current folder*/)
{
    return QDir::currentPath();
}

TDriveLetter DefaultDisk()
{
    const QString current = CurrDir();
    if (windows() && current.size() >= 2 && current[1] == QLatin1Char(':'))
        return current[0].toUpper();
    return QChar(0x40);
}

Platform::TDateTime AdjustedTime(Platform::TDateTime t)
{
    int year, month, day, hour, minute, second, msec;
    Platform::DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    Platform::TDateTime date = Platform::EncodeDate(year, month, day);
    if (minute == 0 && second == 0) {
        if (hour == 1) {
            hour = 0;
        } else if (hour == 23) {
            hour = 0;
            date += 1;
        }
    }
    return date + Platform::EncodeTime(hour, minute, second, 0);
}

bool SameDateTime(Platform::TDateTime a, Platform::TDateTime b)
{
    const qint64 seconds = std::llround(std::fabs(a - b) * double(Platform::MSecsPerDay)) / 1000;
    if (seconds <= 2 || (seconds >= 58 && seconds <= 62))
        return true;
    return std::fabs(AdjustedTime(a) - AdjustedTime(b)) * Platform::SecsPerDay < 1.0;
}

} // namespace Korvex
