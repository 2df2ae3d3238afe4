// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex {
class TRegistryIniFile;
}

namespace Quorrel {

// The last pictures opened or saved, newest first, kept in the settings store (section
// "Recent", values "File1" to "File10") so that they outlive the run.
class RecentPictures
{
public:
    static constexpr int kMaxFiles = 10;

    explicit RecentPictures(Korvex::TRegistryIniFile& store);

    QStringList files() const;
    // Puts the absolute form of file first; an older entry of it goes, the eleventh falls off.
    void add(const QString& file);
    void remove(const QString& file);
    void clear();

private:
    void write(const QStringList& files);

    Korvex::TRegistryIniFile& m_store;
};

} // namespace Quorrel
