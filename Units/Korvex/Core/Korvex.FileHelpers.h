// SPDX-License-Identifier: MIT
// The path types DirStr, PathStr, NameStr and ExtStr and their extension operations.
//
// The four types are plain QStrings; each carries its operations in its own namespace
// (TDirStrHelper::Backslash(dir), TPathStrHelper::NameOnly(path) ...). The pure text rules
// follow a path style: the host's by default, or Windows style for the calling thread, so that
// the same rules can be checked against Windows paths on any host.
#pragma once

#include "Korvex.Types.h"
#include "DateTime.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace Platform {
class TEncoding;
}

namespace Korvex {

using DirStr = QString; // a folder; ends with the separator unless blank
using PathStr = QString; // a path to a file, full or relative
using NameStr = QString; // a file name without folder
using ExtStr = QString; // an extension without its dot

enum class TPathStyle {
    Posix, // "/" separates, no volumes, names are case-sensitive
    Windows, // "\" separates ("/" too), "C:" volumes, UNC, "\\?\" prefix, names ignore case
};

// The style of the calling thread: the host's unless SetPathStyle changed it.
TPathStyle PathStyle();
TPathStyle HostPathStyle();
void SetPathStyle(TPathStyle style);

// Sets the calling thread's style for its lifetime and restores the previous one after.
class TPathStyleScope
{
public:
    explicit TPathStyleScope(TPathStyle style);
    ~TPathStyleScope();
    TPathStyleScope(const TPathStyleScope&) = delete;
    TPathStyleScope& operator=(const TPathStyleScope&) = delete;

private:
    TPathStyle m_previous;
};

// The text rules of the current style, shared by the file units.
namespace PathRules {
QChar PathDelim(); // "\" or "/"
bool IsPathDelim(QChar c); // the separator or (Windows) the alternative "/"
bool IsBlank(const QString& s); // empty after removing characters at or below U+0020
bool IsDriveAbsolute(const QString& s); // "C:\x" / "/x"
bool IsDriveRoot(const QString& s); // "C:\" / "/"
bool IsInvalidPathChar(QChar c);
bool HasInvalidPathChars(const QString& s);
// Index of the last separator or (Windows) colon; -1 when there is none.
qsizetype LastDelimiter(const QString& s);
inline const QString LongPathPrefix = QStringLiteral("\\\\?\\");
} // namespace PathRules

namespace TDirStrHelper {
bool IsEmpty(const DirStr& dir);
DirStr Backslash(const DirStr& dir);
DirStr NoBackslash(const DirStr& dir);
bool IsAbsolute(const DirStr& dir);
bool IsRoot(const DirStr& dir);
TDriveLetter Drive(const DirStr& dir);
bool Exists(const DirStr& dir);
// The folder made absolute against defDir (blank: the current folder), "." and ".." resolved,
// with a trailing separator. Raises EInOutError when a relative folder is to be expanded
// against a base folder that does not exist or cannot be entered.
DirStr FullPath(const DirStr& dir, const DirStr& defDir = DirStr());
NameStr NameOnly(const DirStr& dir);
NameStr LastDir(const DirStr& dir);
DirStr ParentDir(const DirStr& dir);
bool SameAs(const DirStr& dir, const DirStr& other);
QString CompareStr(const DirStr& dir);
// Raises EArgumentException "Invalid characters in path".
PathStr AppendFile(const DirStr& dir, const NameStr& name);
} // namespace TDirStrHelper

namespace TPathStrHelper {
bool IsEmpty(const PathStr& path);
DirStr PathOnly(const PathStr& path);
NameStr NameOnly(const PathStr& path);
PathStr NewExtension(const PathStr& path, const ExtStr& ext);
PathStr FullName(const PathStr& path, const DirStr& defDir = DirStr());
DirStr GetDirectory(const PathStr& path);
PathStr WindowsName(const PathStr& path);
bool IsUNC(const PathStr& path);
bool Exists(const PathStr& path);
bool DoesntExist(const PathStr& path);
// -1 when the file is not found.
qint64 FileSize(const PathStr& path);
// The last-write time in local time; 0 when the file does not exist.
Platform::TDateTime GetTimeStamp(const PathStr& path);
// Milliseconds from GetTimeStamp to now.
qint64 Age(const PathStr& path);
bool Delete(const PathStr& path, bool recycle = false);
bool SameAs(const PathStr& path, const PathStr& other);
bool StartsWith(const PathStr& path, const PathStr& prefix);
// Appends a time-stamped entry to the log file; encoding nullptr means UTF-8. Raises
// EFOpenError when the file cannot be opened.
bool AddLOG(const PathStr& log, const QString& msg, const Platform::TEncoding* encoding = nullptr,
    Platform::TDateTime timeStamp = Platform::Now());
} // namespace TPathStrHelper

namespace TNameStrHelper {
bool IsEmpty(const NameStr& name);
ExtStr Extension(const NameStr& name);
bool HasExtension(const NameStr& name);
NameStr NewExtension(const NameStr& name, const ExtStr& ext);
NameStr NoExtension(const NameStr& name);
NameStr Replace(const NameStr& name, const QString& searchFor, const QString& replaceWith);
bool SameAs(const NameStr& name, const NameStr& other);
QString CompareStr(const NameStr& name);
} // namespace TNameStrHelper

namespace TExtStrHelper {
bool IsEmpty(const ExtStr& ext);
int Length(const ExtStr& ext);
bool SameAs(const ExtStr& ext, const ExtStr& other);
bool SameAs(const ExtStr& ext, std::initializer_list<ExtStr> others);
bool StartsWith(const ExtStr& ext, const ExtStr& prefix);
// The MIME type of files with this extension (given without its dot): the system's MIME
// database first, then a fixed table, else "application/octet-stream". Cached per run.
QString MimeType(const ExtStr& ext);
bool IsImageType(const ExtStr& ext);
// The fixed table alone.
QString FixedMimeType(const ExtStr& ext);
} // namespace TExtStrHelper

} // namespace Korvex
