// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

namespace Quorrel {

// The desktop's list of recently used files (freedesktop's recently-used.xbel, which file
// managers and file dialogs show), shared by every program of the user.
class RecentlyUsed
{
public:
    // The user's list: recently-used.xbel in the data folder (~/.local/share).
    RecentlyUsed();
    explicit RecentlyUsed(QString xbelFile);

    QString fileName() const { return m_file; }

    // Records that this program used file now: its bookmark is added or brought up to date,
    // with its MIME type and this program among its applications. The other entries are kept
    // as they are; a list that cannot be read is left alone. Written through a temporary file
    // renamed over the list. Empty when done, else the reason.
    QString add(const QString& file, const QDateTime& when = QDateTime::currentDateTimeUtc()) const;

private:
    QString m_file;
};

} // namespace Quorrel
