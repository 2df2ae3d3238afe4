// SPDX-License-Identifier: MIT
#include "Korvex.FileHelpers.h"

#include "Korvex.FileFuncs.h"
#include "Exceptions.h"

#include <QDir>

#include <cerrno>
#include <unistd.h>

namespace Korvex {

namespace {

TPathStyle hostStyle()
{
#ifdef Q_OS_WIN
    return TPathStyle::Windows;
#else
    return TPathStyle::Posix;
#endif
}

thread_local TPathStyle t_style = hostStyle();

bool windows()
{
    return t_style == TPathStyle::Windows;
}

bool isLetter(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    return u >= u'A' && u <= u'Z';
}

// The root part of an absolute folder ("C:\", "\\srv\share\", "/"); empty for a relative one.
QString rootOf(const QString& path)
{
    if (!windows())
        return path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    if (PathRules::IsDriveAbsolute(path))
        return path.left(3);
    if (path.startsWith(QLatin1String("\\\\"))) {
        // \\server\share\ : the server and the share belong to the root.
        qsizetype end = path.indexOf(QLatin1Char('\\'), 2);
        if (end >= 0)
            end = path.indexOf(QLatin1Char('\\'), end + 1);
        return end < 0 ? path + QLatin1Char('\\') : path.left(end + 1);
    }
    return QString();
}

// Resolves "." and ".." of an absolute folder (never above its root) and joins its parts with
// single separators; the result ends with a separator.
DirStr normalized(const QString& absolute)
{
    QString path = absolute;
    if (windows())
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString root = rootOf(path);
    const QChar delim = PathRules::PathDelim();
    QStringList parts;
    for (const QString& part : path.mid(root.size()).split(delim, Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QString result = root;
    for (const QString& part : parts)
        result += part + delim;
    return result;
}

// The process's current folder, with a trailing separator.
DirStr currentFolder()
{
    QString current = QDir::currentPath();
    if (windows())
        current = QDir::toNativeSeparators(current).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return TDirStrHelper::Backslash(current);
}

} // namespace

TPathStyle PathStyle()
{
    return t_style;
}

TPathStyle HostPathStyle()
{
    return hostStyle();
}

void SetPathStyle(TPathStyle style)
{
    t_style = style;
}

TPathStyleScope::TPathStyleScope(TPathStyle style)
    : m_previous(t_style)
{
    t_style = style;
}

TPathStyleScope::~TPathStyleScope()
{
    t_style = m_previous;
}

namespace PathRules {

QChar PathDelim()
{
    return windows() ? QLatin1Char('\\') : QLatin1Char('/');
}

bool IsPathDelim(QChar c)
{
    return c == QLatin1Char('/') || (windows() && c == QLatin1Char('\\'));
}

bool IsBlank(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

bool IsDriveAbsolute(const QString& s)
{
    if (!windows())
        return s.startsWith(QLatin1Char('/'));
    return s.size() >= 3 && s[1] == QLatin1Char(':') && s[2] == QLatin1Char('\\') && isLetter(s[0]);
}

bool IsDriveRoot(const QString& s)
{
    if (!windows())
        return s == QLatin1String("/");
    return s.size() == 3 && IsDriveAbsolute(s);
}

bool IsInvalidPathChar(QChar c)
{
    if (!windows())
        return c.unicode() == 0;
    return c.unicode() <= 0x1F || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
        || c == QLatin1Char('|');
}

bool HasInvalidPathChars(const QString& s)
{
    for (const QChar c : s)
        if (IsInvalidPathChar(c))
            return true;
    return false;
}

qsizetype LastDelimiter(const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (s[i] == PathDelim() || (windows() && s[i] == QLatin1Char(':')))
            return i;
    return -1;
}

} // namespace PathRules

using namespace PathRules;

namespace TDirStrHelper {

bool IsEmpty(const DirStr& dir)
{
    return IsBlank(dir);
}

DirStr Backslash(const DirStr& dir)
{
    if (IsBlank(dir) || dir.endsWith(PathDelim()))
        return dir;
    return dir + PathDelim();
}

DirStr NoBackslash(const DirStr& dir)
{
    if (IsDriveRoot(dir) || !dir.endsWith(PathDelim()))
        return dir;
    return dir.chopped(1);
}

bool IsAbsolute(const DirStr& dir)
{
    return IsDriveAbsolute(dir);
}

bool IsRoot(const DirStr& dir)
{
    return IsDriveRoot(dir);
}

TDriveLetter Drive(const DirStr& dir)
{
    if (!windows())
        return QChar(0x40);
    if (IsDriveAbsolute(dir))
        return dir[0].toUpper();
    if (TPathStrHelper::IsUNC(dir))
        return QChar(0x40);
    return DefaultDisk();
}

bool Exists(const DirStr& dir)
{
    return DirExists(dir);
}

DirStr FullPath(const DirStr& dir, const DirStr& defDir)
{
    const DirStr base = IsBlank(defDir) ? currentFolder() : defDir;
    if (IsBlank(dir))
        return Backslash(base);
    if (IsDriveAbsolute(dir))
        return normalized(NoBackslash(dir));
    if (windows()) {
        if (dir.startsWith(QLatin1String("\\\\")))
            return normalized(dir);
        if (dir.size() >= 2 && dir[1] == QLatin1Char(':') && isLetter(dir[0])) {
            // Relative to a drive: that drive's root unless it is the base folder's drive.
            const DirStr driveBase = Drive(base) == dir[0].toUpper() ? Backslash(base) : dir.left(2) + '\\';
            return normalized(driveBase + dir.mid(2));
        }
        if (dir.startsWith(QLatin1Char('\\')) || dir.startsWith(QLatin1Char('/')))
            return normalized(rootOf(base) + dir.mid(1));
        return normalized(Backslash(base) + dir);
    }
    // The base folder must be one the process could enter, as expanding against it means.
    const DirStr absoluteBase = IsDriveAbsolute(base) ? base : currentFolder() + base;
    if (!DirExists(absoluteBase))
        throw Platform::EInOutError(Platform::SysErrorMessage(ENOENT), ENOENT);
    if (access(QFile::encodeName(absoluteBase).constData(), X_OK) != 0) {
        const int code = errno;
        throw Platform::EInOutError(Platform::SysErrorMessage(quint32(code)), code);
    }
    return normalized(Backslash(absoluteBase) + dir);
}

NameStr NameOnly(const DirStr& dir)
{
    return dir.mid(LastDelimiter(dir) + 1);
}

NameStr LastDir(const DirStr& dir)
{
    return NameOnly(NoBackslash(dir));
}

DirStr ParentDir(const DirStr& dir)
{
    if (IsDriveRoot(dir))
        return dir;
    const qsizetype p = LastDelimiter(NoBackslash(dir));
    return p < 0 ? dir : dir.left(p + 1);
}

bool SameAs(const DirStr& dir, const DirStr& other)
{
    return CompareStr(Backslash(dir)) == CompareStr(Backslash(other));
}

QString CompareStr(const DirStr& dir)
{
    return FileNameCompareStr(dir);
}

PathStr AppendFile(const DirStr& dir, const NameStr& name)
{
    if (name.isEmpty())
        return dir;
    if (IsBlank(dir))
        return PathStr();
    QString file = name;
    if (windows())
        file.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (HasInvalidPathChars(dir) || HasInvalidPathChars(file))
        throw Platform::EArgumentException(QStringLiteral("Invalid characters in path"));
    bool rooted;
    if (windows()) {
        const bool prefixed = file.startsWith(LongPathPrefix);
        const QString rest = prefixed ? file.mid(LongPathPrefix.size()) : file;
        rooted = prefixed || (rest.size() >= 2 && rest[1] == QLatin1Char(':')) || file.startsWith('\\');
    } else {
        rooted = file.startsWith(QLatin1Char('/'));
    }
    if (rooted)
        return file;
    const QChar last = dir.back();
    if (IsPathDelim(last) || (windows() && last == QLatin1Char(':')))
        return dir + file;
    return dir + PathDelim() + file;
}

} // namespace TDirStrHelper

namespace TPathStrHelper {

bool IsEmpty(const PathStr& path)
{
    return IsBlank(path);
}

DirStr PathOnly(const PathStr& path)
{
    return TDirStrHelper::Backslash(path.left(LastDelimiter(path) + 1));
}

NameStr NameOnly(const PathStr& path)
{
    return path.mid(LastDelimiter(path) + 1);
}

PathStr NewExtension(const PathStr& path, const ExtStr& ext)
{
    if (IsBlank(path))
        return path;
    return PathOnly(path) + TNameStrHelper::NewExtension(NameOnly(path), ext);
}

PathStr FullName(const PathStr& path, const DirStr& defDir)
{
    if (IsBlank(path))
        return PathStr();
    if (windows() && FileNameCompareStr(path).startsWith(LongPathPrefix))
        return path;
    return TDirStrHelper::FullPath(PathOnly(path), defDir) + NameOnly(path);
}

DirStr GetDirectory(const PathStr& path)
{
    if (IsBlank(path))
        return path;
    if (DirExists(path))
        return TDirStrHelper::FullPath(path);
    return TDirStrHelper::Backslash(PathOnly(FullName(path)));
}

PathStr WindowsName(const PathStr& path)
{
    if (!windows() || FileNameCompareStr(path).startsWith(LongPathPrefix))
        return path;
    if (IsDriveAbsolute(path))
        return LongPathPrefix + path;
    if (path.size() <= 250)
        return path;
    // A long UNC name takes the UNC form of the prefix; a long relative name stays relative
    // (the prefix would stop the system from resolving it against the current folder).
    if (IsUNC(path))
        return LongPathPrefix + QStringLiteral("UNC\\") + path.mid(2);
    return path;
}

bool IsUNC(const PathStr& path)
{
    if (!windows() || path.size() < 3 || path[0] != QLatin1Char('\\') || path[1] != QLatin1Char('\\'))
        return false;
    const bool extended = path.startsWith(QLatin1String("\\\\?\\UNC\\"), Qt::CaseInsensitive);
    return (extended || !IsInvalidPathChar(path[2])) && !HasInvalidPathChars(path);
}

bool SameAs(const PathStr& path, const PathStr& other)
{
    return FileNameCompareStr(path) == FileNameCompareStr(other);
}

bool StartsWith(const PathStr& path, const PathStr& prefix)
{
    return FileNameCompareStr(path).startsWith(FileNameCompareStr(prefix));
}

} // namespace TPathStrHelper

namespace TNameStrHelper {

bool IsEmpty(const NameStr& name)
{
    return name.isEmpty();
}

ExtStr Extension(const NameStr& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? ExtStr() : name.mid(dot + 1);
}

bool HasExtension(const NameStr& name)
{
    return !Extension(name).isEmpty();
}

NameStr NewExtension(const NameStr& name, const ExtStr& ext)
{
    if (name.isEmpty())
        return name;
    const ExtStr bare = TExtStrHelper::StartsWith(ext, QStringLiteral(".")) ? ext.mid(1) : ext;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        return bare.isEmpty() ? name.left(dot) : name.left(dot + 1) + bare;
    return bare.isEmpty() ? name : name + QLatin1Char('.') + bare;
}

NameStr NoExtension(const NameStr& name)
{
    return NewExtension(name, ExtStr());
}

NameStr Replace(const NameStr& name, const QString& searchFor, const QString& replaceWith)
{
    return ReplaceFileStr(name, searchFor, replaceWith);
}

bool SameAs(const NameStr& name, const NameStr& other)
{
    return FileNameCompareStr(name) == FileNameCompareStr(other);
}

QString CompareStr(const NameStr& name)
{
    return FileNameCompareStr(name);
}

} // namespace TNameStrHelper

namespace TExtStrHelper {

// Extensions compare without letter case in every style.
bool IsEmpty(const ExtStr& ext)
{
    return ext.isEmpty();
}

int Length(const ExtStr& ext)
{
    return int(ext.size());
}

bool SameAs(const ExtStr& ext, const ExtStr& other)
{
    return ext.toUpper() == other.toUpper();
}

bool SameAs(const ExtStr& ext, std::initializer_list<ExtStr> others)
{
    for (const ExtStr& other : others)
        if (SameAs(ext, other))
            return true;
    return false;
}

bool StartsWith(const ExtStr& ext, const ExtStr& prefix)
{
    return ext.toUpper().startsWith(prefix.toUpper());
}

bool IsImageType(const ExtStr& ext)
{
    return MimeType(ext).startsWith(QLatin1String("image"));
}

} // namespace TExtStrHelper

} // namespace Korvex
