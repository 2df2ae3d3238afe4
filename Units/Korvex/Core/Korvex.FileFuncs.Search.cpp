// SPDX-License-Identifier: MIT
// Directory searches over opendir/readdir, in the manner of FindFirst, FindNext and FindClose.
#include "Korvex.FileFuncs.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace Korvex {

qint32 DosError = 0;

struct TSearchState
{
    struct Closer
    {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Closer> dir;
    QString folder;
    QByteArray pattern;
    quint32 excluded = 0;
};

namespace {

// The next entry of the search that matches and is not left out; ENOENT at the end.
qint32 nextEntry(TSearchRec& rec)
{
    TSearchState* search = rec.FindHandle.get();
    if (!search || !search->dir)
        return ENOENT;
    while (const dirent* entry = ::readdir(search->dir.get())) {
        if (::fnmatch(search->pattern.constData(), entry->d_name, 0) != 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString path = search->folder + name;
        const quint32 attr = FileAttr(path);
        if ((attr & search->excluded) != 0)
            continue;
        struct stat info;
        rec.Name = name;
        rec.Attr = attr;
        rec.Size = ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
        return 0;
    }
    return ENOENT;
}

} // namespace

qint32 FindFirst(const QString& path, quint32 attr, TSearchRec& rec)
{
    FindClose(rec);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    auto search = std::make_shared<TSearchState>();
    search->folder = slash >= 0 ? path.left(slash + 1) : QString();
    search->pattern = QFile::encodeName(path.mid(slash + 1));
    search->excluded = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    const QByteArray folder = QFile::encodeName(search->folder.isEmpty() ? QStringLiteral(".") : search->folder);
    search->dir.reset(::opendir(folder.constData()));
    if (!search->dir) {
        DosError = errno;
        return DosError;
    }
    rec.FindHandle = std::move(search);
    DosError = nextEntry(rec);
    return DosError;
}

qint32 FindNext(TSearchRec& rec)
{
    DosError = nextEntry(rec);
    return DosError;
}

qint32 FindClose(TSearchRec& rec)
{
    rec.FindHandle.reset();
    return 0;
}

} // namespace Korvex
