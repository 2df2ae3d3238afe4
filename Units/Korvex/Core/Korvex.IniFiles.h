// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.Types.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace Korvex {

// The per-user store of sections and named values. Every value is kept as text (Booleans
// "1"/"0", integers in decimal) and every write reaches the disk at once, through a temporary
// file and a rename. The file is never destroyed: one that cannot be parsed is moved aside
// to "<file>.bad-<date>" and the store starts empty; when the file or its folder cannot be
// written (or a write fails), the store keeps this run's changes in memory only. Each of these
// is told once through the problem handler.
class TRegistryIniFile
{
public:
    // The store of application `name` of the maker, in the user's configuration folder.
    explicit TRegistryIniFile(const QString& name);
    ~TRegistryIniFile();

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    // The file behind the store.
    QString FileName() const;
    // False once changes are kept in memory only.
    bool Writable() const { return m_writable; }

    // Where the stores' problems are told (the program shows them to the user); by default
    // they go to the debugger. Problems met before a handler is set are handed to it.
    static void SetProblemHandler(std::function<void(const QString&)> handler);

private:
    void checkFile();
    void stopWriting(const QString& problem);

    std::unique_ptr<QSettings> m_settings;
    bool m_writable = true;
    // This run's values while the file cannot be written, by "section/ident".
    QHash<QString, QString> m_unsaved;
};

// "\Software\Korvex\<name>": the store's path for program `name`.
QString BranchName(const QString& name);

// Set before the first use of DefaultINI to keep a separate store per user name.
extern QString RegistryUser;

// The program's store, created on first use.
TRegistryIniFile& DefaultINI();

} // namespace Korvex

namespace Korvex::TIniHelper {

// A folder that exists: the stored one (kept in the encoded form of EncodeDir), or its
// nearest existing parent; with nothing stored, or a stored folder whose whole path is gone,
// defaultDir's nearest existing folder (the program's folder when even that is gone).
QString ReadDirectory(const TRegistryIniFile& ini, const QString& section, const QString& item,
                      const QString& defaultDir);
void WriteDirectory(TRegistryIniFile& ini, const QString& section, const QString& item, const QString& dir);

} // namespace Korvex::TIniHelper
