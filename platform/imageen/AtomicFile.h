// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// A file that appears under its name only when complete, as QSaveFile writes one: the bytes go
// to a temporary beside the target (unnamed where the file system allows, else hidden), which
// is synced to disk and renamed over the target on commit. A cancelled or failed write (or one never committed) removes the temporary and
// leaves the target as it was. A target that is a link is written where the link points, and
// a file written over keeps its permissions.
class TAtomicFile
{
public:
    explicit TAtomicFile(const QString& target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool open();
    bool write(const QByteArray& bytes);
    bool commit();
    void cancel();

    // The errno of the step that failed.
    int error() const { return m_error; }

private:
    bool fail();
    QString hiddenName() const;

    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    int m_error = 0;
};

} // namespace Platform
