// SPDX-License-Identifier: MIT
// The install journal: every file the installer puts into the install folder is first written
// beside its place and then renamed (or linked) there, with a backup link of what it replaces;
// each step is written to the journal and flushed to disk before it is taken. A failure, or a
// start that finds a journal left by an installer that died, puts every file back as it was;
// a committed journal only has its backups removed.
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex {

class TInstallJournal
{
public:
    // The journal kept in an install folder (one per program name).
    static QString PathFor(const QString& installDir, const QString& progName);

    // Starts a new journal at path; false (errno set) when it cannot be written.
    bool Begin(const QString& path);
    bool IsOpen() const { return m_fd >= 0; }

    // Puts the content of source at dest through a file written beside dest: replacing an
    // existing dest (kept as a backup until the commit) when replace is set, else failing with
    // EEXIST when dest exists. Keeps the source's mode and modification time. false: errno set.
    bool PlaceFile(const QString& source, const QString& dest, bool replace);
    // Creates the folder (and records it) when missing; false: errno set.
    bool MakeFolder(const QString& dir);

    // Makes the installation final: the backups are removed and the journal deleted.
    bool Commit();
    // Puts every recorded file back as it was and deletes the journal.
    bool Rollback();

    ~TInstallJournal();

    enum class TRecovery { None, Finished, RolledBack, Failed };
    // Completes (committed) or undoes (not committed) a journal an earlier installer left.
    static TRecovery Recover(const QString& path);

private:
    bool append(const QString& tag, const QStringList& paths);
    void close();

    int m_fd = -1;
    QString m_path;
    QStringList m_lines;
};

} // namespace Korvex
