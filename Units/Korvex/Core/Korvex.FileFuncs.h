// SPDX-License-Identifier: MIT
// File functions under the path types: names and comparisons, existence and sizes, version
// information, streams that own their descriptor, true names through links, time stamps and
// a stack of current folders.
#pragma once

#include "Korvex.FileHelpers.h"
#include "DateTime.h"
#include "Streams.h"

#include <QString>

#include <memory>

namespace Korvex {

// The twelve version strings of an executable, in their stored order.
struct TFileInfo
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;

    void Clear() { *this = TFileInfo(); }
};

// A stream over a descriptor that it closes when freed.
class TOwnedHandleStream : public Platform::THandleStream
{
public:
    explicit TOwnedHandleStream(int handle)
        : THandleStream(handle, HandleOwnership::Owned)
    {
    }
    QString ClassName() const override { return QStringLiteral("TOwnedHandleStream"); }
};

// Access rights and creation dispositions of OpenFileStream.
inline constexpr quint32 GENERIC_READ = 0x80000000;
inline constexpr quint32 GENERIC_WRITE = 0x40000000;
inline constexpr quint32 CREATE_NEW = 1;
inline constexpr quint32 CREATE_ALWAYS = 2;
inline constexpr quint32 OPEN_EXISTING = 3;
inline constexpr quint32 OPEN_ALWAYS = 4;
inline constexpr quint32 TRUNCATE_EXISTING = 5;

// File attributes as FileAttr reports them.
inline constexpr quint32 faReadOnly = 0x01;
inline constexpr quint32 faHidden = 0x02;
inline constexpr quint32 faDirectory = 0x10;
inline constexpr quint32 faArchive = 0x20;
inline constexpr quint32 faReparsePoint = 0x400;

// Directory searches (Korvex.FileFuncs.Search.cpp). The attributes a search leaves out unless
// its mask names them, besides faHidden and faDirectory.
inline constexpr quint32 faSysFile = 0x04;
inline constexpr quint32 faVolumeID = 0x08;

struct TSearchState;

// One directory search: the entry found last, and the search itself until FindClose.
struct TSearchRec
{
    QString Name;
    // As FileAttr reports them.
    quint32 Attr = 0;
    qint64 Size = 0;
    std::shared_ptr<TSearchState> FindHandle;
};

// The code of the last search started or continued by FindFirst or FindNext: 0 when an entry
// was found, else an errno value (ENOENT: no such folder, or no entry left that matches).
// One variable for the process, for the main thread.
extern qint32 DosError;

// Starts a search of the entries that path's last part matches (the wildcards "*" and "?",
// as the system matches file names) in the order the system lists them, "." and ".."
// included. Entries with faHidden (a name that starts with "."), faSysFile, faVolumeID or
// faDirectory come only when attr holds that attribute; the others always. 0 with rec filled, or an errno value; the code
// also goes to DosError.
qint32 FindFirst(const QString& path, quint32 attr, TSearchRec& rec);
// The next matching entry of the search, or an errno value (ENOENT at the end); also DosError.
qint32 FindNext(TSearchRec& rec);
// Ends the search and frees what it holds; 0. Also right after a failed FindFirst.
qint32 FindClose(TSearchRec& rec);

// Names and comparisons.
QString FileNameCompareStr(const QString& name);
bool SameFileName(const QString& a, const QString& b);
QString ReplaceFileStr(const QString& s, const QString& searchFor, const QString& replaceWith);
QString Backslash(const QString& dir);
QString NameOnly(const QString& name);
QString RandomFileName(int len, const ExtStr& ext = ExtStr());
QString ShortFileName(const QString& name);
QString QuotedFileName(const QString& name, bool dosChars, bool quote, bool shortName);

// Existence, attributes and sizes.
bool FileExists(const QString& name);
bool DirExists(const QString& dir);
quint32 FileAttr(const QString& name);
qint64 HugeSizeOfFile(const QString& name, bool followLinks);
QString GetFinalPathNameByHandle(int handle);
bool IdenticalFiles(const QString& a, const QString& b);
QString SizeStr(qint64 size, int decimals = 2, int unitSize = 1024);

// Version information, read from the ELF section ".korvex.version". Raises EOSError when the
// file cannot be read or holds no such section.
TFileInfo GetFileInfo(const QString& name);
// 1.5.0 -> 1.50, 1.5 -> 1.05, 1.25.0 -> 1.25; four parts stay.
QString NormalizedProductVersion(const QString& version);

// Streams. OpenFileStream answers nullptr on failure unless raiseError is set.
std::unique_ptr<TOwnedHandleStream> OpenFileStream(
    const QString& name, quint32 desiredAccess, quint32 creationDisposition, bool raiseError);
std::unique_ptr<TOwnedHandleStream> OpenFileStreamRO(
    const QString& name, quint32 creationDisposition = OPEN_EXISTING);
std::unique_ptr<TOwnedHandleStream> OpenOrCreateFileStream(const QString& name, bool truncate);

// True names, links (a folder link stands for a junction).
QString TrueName(const QString& name);
QString TruePath(const DirStr& dir);
bool IsJunctionPoint(const DirStr& dir);
QString JunctionTarget(const DirStr& dir);
bool IsSymbolicLink(const QString& name);
QString SymLinkTarget(const QString& name);
QString FinalSymLinkTarget(const QString& name);

// Time stamps.
Platform::TDateTime AdjustedTime(Platform::TDateTime t);
bool SameDateTime(Platform::TDateTime a, Platform::TDateTime b);

// Other file operations.
bool CopyFile(const QString& source, const QString& dest, bool failIfExist);
bool TrashFile(const QString& name);
DirStr XPATH();
// XPATH's rule for a given program folder: "Win32" and "Debug" folders stripped from its end.
DirStr StripBuildDirs(const DirStr& programDir);
DirStr ExistingDir(const DirStr& dir, const DirStr& defaultDir = DirStr());
QString CurrDir(TDriveLetter drive = QChar(0x40));
TDriveLetter DefaultDisk();
// Raises EInOutError when the folder cannot be made current. Calls must be paired.
void PUSHD(const DirStr& dir);
void POPD();

} // namespace Korvex
