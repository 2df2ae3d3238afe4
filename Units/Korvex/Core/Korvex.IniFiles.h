// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.Types.h"

#include <QString>

#include <memory>

class QSettings;

namespace Korvex {

// The per-user store of sections and named values. Every value is kept as text (Booleans
// "1"/"0", integers in decimal) and every write reaches the disk at once.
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

private:
    std::unique_ptr<QSettings> m_settings;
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
