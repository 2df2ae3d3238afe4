// SPDX-License-Identifier: MIT
// The path operations that touch the file system: existence, size, time stamps, deletion, the
// log file and the MIME types.
#include "Korvex.FileHelpers.h"

#include "Korvex.FileFuncs.h"
#include "Korvex.Funcs.h"
#include "Korvex.Generics.h"
#include "Korvex.Helpers.h"
#include "Encodings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>

namespace Korvex {

namespace TPathStrHelper {

bool Exists(const PathStr& path)
{
    return FileExists(WindowsName(path));
}

bool DoesntExist(const PathStr& path)
{
    return !Exists(path);
}

qint64 FileSize(const PathStr& path)
{
    return HugeSizeOfFile(path, true);
}

Platform::TDateTime GetTimeStamp(const PathStr& path)
{
    if (!FileExists(WindowsName(path)))
        return 0;
    // The local time of the file's own moment, with the time-zone rules that held then.
    return Platform::QDateTimeToDateTime(QFileInfo(path).lastModified().toLocalTime());
}

qint64 Age(const PathStr& path)
{
    return std::llround((Platform::Now() - GetTimeStamp(path)) * double(Platform::MSecsPerDay));
}

bool Delete(const PathStr& path, bool recycle)
{
    if (IsEmpty(path) || DoesntExist(path))
        return true;
    return recycle ? TrashFile(path) : QFile::remove(path);
}

bool AddLOG(const PathStr& log, const QString& msg, const Platform::TEncoding* encoding,
    Platform::TDateTime timeStamp)
{
    const std::unique_ptr<TOwnedHandleStream> file = OpenOrCreateFileStream(log, false);
    if (!encoding)
        encoding = Platform::TEncoding::UTF8();
    if (file->Size() == 0) {
        file->WriteBytes(encoding->GetPreamble());
    } else if (msg.isEmpty()) {
        file->WriteBytes(CRLFBytes);
        return true;
    }
    QString prefix = DateTimeStr(timeStamp, true, true, false) + QLatin1Char(' ');
    QString body = msg;
    while (!body.isEmpty() && body.back().unicode() <= 0x20)
        body.chop(1);
    body.replace(CRLF, CR);
    body += CR;
    // One line per CR; continuation lines start under the first line's text.
    for (qsizetype cr = body.indexOf(CR); cr >= 0; cr = body.indexOf(CR)) {
        file->WriteBytes(encoding->GetBytes(prefix + body.left(cr + 1) + LF));
        body.remove(0, cr + 1);
        prefix = QString(prefix.size(), QLatin1Char(' '));
    }
    return true;
}

} // namespace TPathStrHelper

namespace TExtStrHelper {

namespace {

TLookup<QString>& mimeTypes()
{
    static TLookup<QString> cache(1);
    return cache;
}

// Held for the lifetime of the object: the cache's monitor.
class TCacheLock
{
public:
    TCacheLock() { TObjectHelper::Lock(&mimeTypes()); }
    ~TCacheLock() { TObjectHelper::Unlock(&mimeTypes()); }
    TCacheLock(const TCacheLock&) = delete;
    TCacheLock& operator=(const TCacheLock&) = delete;
};

// The type the system's MIME database registers for exactly this suffix; empty when none.
QString systemMimeType(const ExtStr& ext)
{
    if (ext.isEmpty())
        return QString();
    static const QMimeDatabase database;
    for (const QMimeType& type : database.mimeTypesForFileName(QStringLiteral("x.") + ext))
        for (const QString& suffix : type.suffixes())
            if (suffix.compare(ext, Qt::CaseInsensitive) == 0)
                return type.name();
    return QString();
}

} // namespace

QString FixedMimeType(const ExtStr& ext)
{
    struct Row
    {
        std::initializer_list<const char*> extensions;
        const char* type;
    };
    static const Row rows[] = {
        { { "JPG", "JPEG" }, "image/jpeg" },
        { { "PNG" }, "image/png" },
        { { "GIF" }, "image/gif" },
        { { "SVG" }, "image/svg+xml" },
        { { "WebP" }, "image/webp" },
        { { "htm", "html" }, "text/html" },
        { { "TXT" }, "text/plain" },
        { { "CSV" }, "text/csv" },
        { { "PDF" }, "application/pdf" },
        { { "BMP" }, "image/bmp" },
        { { "MP4" }, "video/mp4" },
        { { "AVI" }, "video/avi" },
        { { "mov" }, "video/quicktime" },
        { { "mkv" }, "video/x-matroska" },
        { { "wmv" }, "video/x-ms-wmv" },
        { { "mpg" }, "video/mpeg" },
        { { "m4v" }, "video/x-m4v" },
        { { "mp3" }, "audio/mpeg" },
        { { "ogg" }, "audio/ogg" },
        { { "wav" }, "audio/vnd.wav" },
        { { "flac" }, "audio/flac" },
        { { "dts" }, "audio/vnd.dts" },
    };
    for (const Row& row : rows)
        for (const char* extension : row.extensions)
            if (SameAs(ext, QLatin1String(extension)))
                return QLatin1String(row.type);
    return QStringLiteral("application/octet-stream");
}

QString MimeType(const ExtStr& ext)
{
    {
        TCacheLock lock;
        QString cached;
        if (mimeTypes().TryGetValue(ext, cached))
            return cached;
        const QString value = systemMimeType(ext);
        if (!value.isEmpty())
            OutputDebugString(QStringLiteral("ContentType of \".%1\" = \"%2\"").arg(ext, value));
        if (value.contains(QLatin1Char('/')) && !value.contains(QLatin1Char(' '))) {
            mimeTypes().AddOrSetValue(ext, value);
            return value;
        }
    }
    const QString result = FixedMimeType(ext);
    TCacheLock lock;
    mimeTypes().AddOrSetValue(ext, result);
    return result;
}

} // namespace TExtStrHelper

} // namespace Korvex
