// SPDX-License-Identifier: MIT
// Folder settings: stored with well-known-folder placeholders, read back as a folder that exists.
#include "Korvex.Environment.Funcs.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.IniFiles.h"

namespace Korvex::TIniHelper {

namespace {

// The nearest existing folder of dir, walking up; empty when the walk reaches a root (or a
// folder that has no parent) without finding one.
QString nearestExisting(QString dir)
{
    while (!dir.isEmpty() && !TDirStrHelper::Exists(dir)) {
        const QString parent = TDirStrHelper::ParentDir(dir);
        if (TDirStrHelper::IsRoot(dir) || parent == dir)
            return {};
        dir = parent;
    }
    return dir;
}

} // namespace

QString ReadDirectory(
    const TRegistryIniFile& ini, const QString& section, const QString& item, const QString& defaultDir)
{
    QString fallback = defaultDir;
    if (!fallback.isEmpty()) {
        fallback = nearestExisting(DecodeDir(fallback));
        // A default whose whole path is gone becomes the program's folder, walked up the same
        // way; the substitution happens once, so a vanished program folder cannot loop.
        if (fallback.isEmpty())
            fallback = nearestExisting(XPATH());
    }
    const QString stored = ini.ReadString(section, item, QString());
    if (stored.isEmpty())
        return fallback;
    const QString found = nearestExisting(DecodeDir(stored));
    return found.isEmpty() ? fallback : found;
}

void WriteDirectory(TRegistryIniFile& ini, const QString& section, const QString& item, const QString& dir)
{
    ini.WriteString(section, item, EncodeDir(dir));
}

} // namespace Korvex::TIniHelper
