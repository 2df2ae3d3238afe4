// SPDX-License-Identifier: MIT
#include "Korvex.Environment.Funcs.h"

#include "Korvex.FileFuncs.h"
#include "Korvex.SysFuncs.h"

#include <unistd.h>

extern char** environ;

namespace Korvex {

const std::array<const char*, FolderPathCount + 1> FolderPathNames
    = { "", "SYSTEM", "WINDOWS", "ADMINTOOLS", "COMMON_ADMINTOOLS", "APPDATA", "COMMON_APPDATA",
          "COMMON_DOCUMENTS", "COOKIES", "HISTORY", "INTERNET_CACHE", "LOCAL_APPDATA", "MYPICTURES",
          "PERSONAL", "PROGRAM_FILES", "PROGRAM_FILES_COMMON", "PICTURES" };

const std::array<int, FolderPathCount + 1> FolderPathIDLs
    = { 0, 0x25, 0x24, 0x30, 0x2F, 0x1A, 0x23, 0x2E, 0x21, 0x22, 0x20, 0x1C, 0x27, 0x05, 0x26, 0x2B, 0x27 };

namespace {

std::array<DirStr, FolderPathCount + 1>& folderPathDirs()
{
    static std::array<DirStr, FolderPathCount + 1> dirs;
    return dirs;
}

QString placeholder(int index)
{
    return QLatin1Char('%') + QLatin1String(FolderPathNames[size_t(index)]) + QLatin1Char('%');
}

// Expands the references opened by open and closed by close; dropDelim: a value ending in
// the separator swallows the separator that follows the reference.
void expandReferences(const TEnvironment& env, QString& r, const QStringList& used, const QString& open,
    QChar close, bool dropDelim)
{
    const QChar delim = PathRules::PathDelim();
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = r.indexOf(open, from);
        if (p < 0)
            return;
        const qsizetype q = r.indexOf(close, p + open.size());
        if (q < 0)
            return;
        const QString name = r.mid(p + open.size(), q - p - open.size());
        const QString key = name.toUpper();
        if (used.contains(key)) {
            from = q;
            continue;
        }
        QString value;
        if (!env.TryGetValue(name, value)) {
            from = p + 1;
            continue;
        }
        r.remove(p, q - p + 1);
        value = ExpandEnvironmentVariable(env, value, used + QStringList { key });
        if (dropDelim && value.endsWith(delim) && p < r.size() && r[p] == delim)
            r.remove(p, 1);
        r.insert(p, value);
        // The value is expanded already: scanning goes on after it, so that a reference the
        // value keeps to its own name is not expanded over and over.
        from = p + value.size();
    }
}

} // namespace

int FolderPathIndex(int idl)
{
    for (int i = 1; i <= FolderPathCount; ++i)
        if (FolderPathIDLs[size_t(i)] == idl)
            return i;
    return 0;
}

namespace EnvironmentFuncs {

DirStr GetFolderPath(int idl)
{
    const int index = FolderPathIndex(idl);
    if (index > 0 && !folderPathDirs()[size_t(index)].isEmpty())
        return folderPathDirs()[size_t(index)];
    const DirStr dir = Korvex::GetFolderPath(idl);
    if (index > 0)
        folderPathDirs()[size_t(index)] = dir;
    return dir;
}

void ClearFolderPaths()
{
    folderPathDirs() = {};
}

} // namespace EnvironmentFuncs

std::unique_ptr<TEnvironment> GetEnvironment()
{
    auto& dirs = folderPathDirs();
    if (PathRules::IsBlank(dirs[1])) {
        for (int i = 1; i <= FolderPathCount; ++i) {
            DirStr dir = EnvironmentFuncs::GetFolderPath(FolderPathIDLs[size_t(i)]);
            if (TDirStrHelper::IsAbsolute(dir))
                dir = TDirStrHelper::Backslash(dir);
            else if (TDirStrHelper::Exists(dir))
                dir = TDirStrHelper::FullPath(dir);
            dirs[size_t(i)] = dir;
        }
    }
    auto env = std::make_unique<TEnvironment>(1);
    for (int i = 1; i <= FolderPathCount; ++i)
        env->AddOrSetValue(QLatin1String(FolderPathNames[size_t(i)]), dirs[size_t(i)]);
    for (char** entry = environ; entry && *entry; ++entry) {
        const QString text = QString::fromLocal8Bit(*entry);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq >= 0)
            env->AddOrSetValue(text.left(eq), text.mid(eq + 1));
    }
    for (const QString& name : env->Keys())
        env->AddOrSetValue(name, ExpandEnvironmentVariable(*env, env->Item(name)));
    return env;
}

QString ExpandEnvironmentVariable(const TEnvironment& env, const QString& val, const QStringList& used)
{
    QString result = val;
    expandReferences(env, result, used, QStringLiteral("$("), QLatin1Char(')'), true);
    expandReferences(env, result, used, QStringLiteral("%"), QLatin1Char('%'), false);
    return result;
}

QString ExpandEnvironmentVariable(const TEnvironment& env, const QString& val)
{
    return ExpandEnvironmentVariable(env, val, QStringList());
}

QString ExpandEnvironmentVariable(const QString& val)
{
    return ExpandEnvironmentVariable(*GetEnvironment(), val);
}

QString EncodeDir(const DirStr& dir)
{
    QString r = TDirStrHelper::FullPath(dir);
    for (int i = 1; i <= FolderPathCount; ++i) {
        const DirStr folder
            = TDirStrHelper::NoBackslash(EnvironmentFuncs::GetFolderPath(FolderPathIDLs[size_t(i)]));
        // A whole folder only: the text must go on with a separator after it. Folders follow
        // the host's letter-case rule.
        if (!folder.isEmpty() && r.size() > folder.size() && r[folder.size()] == PathRules::PathDelim()
            && FileNameCompareStr(r.left(folder.size())) == FileNameCompareStr(folder)) {
            r.replace(0, folder.size(), placeholder(i));
            break;
        }
    }
    return r;
}

QString DecodeDir(const QString& s)
{
    QString result = s;
    for (int i = 1; i <= FolderPathCount; ++i) {
        const QString p = placeholder(i);
        if (!result.startsWith(p, Qt::CaseInsensitive))
            continue;
        DirStr folder
            = TDirStrHelper::NoBackslash(EnvironmentFuncs::GetFolderPath(FolderPathIDLs[size_t(i)]));
        result.remove(0, p.size());
        if (!result.isEmpty() && !result.startsWith(PathRules::PathDelim()))
            folder = TDirStrHelper::Backslash(folder);
        result.prepend(folder);
        break;
    }
    result = ExpandEnvironmentVariable(result);
    if (TDirStrHelper::Exists(result))
        result = TDirStrHelper::FullPath(result);
    return result;
}

} // namespace Korvex
