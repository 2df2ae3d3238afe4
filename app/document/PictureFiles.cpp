// SPDX-License-Identifier: MIT
#include "PictureFiles.h"

#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Quorrel {

namespace {

// A file still being written gets this many reads, this far apart, before its error counts.
constexpr int kReadAttempts = 8;
constexpr int kRetryDelayMs = 250;

struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    return { info.size(), info.lastModified() };
}

// The file changed while it was read, or was changed a moment ago: a writer is still at it.
bool stillBeingWritten(const FileStamp& before, const FileStamp& after)
{
    return before != after || after.modified.msecsTo(QDateTime::currentDateTime()) < kRetryDelayMs * 2;
}

} // namespace

bool ReadPicturePreview(const QString& fileName, QSize atLeast, QImage& preview, QSize& fullSize)
{
    // Opened as the full read opens it: a file swapped for a pipe since is never waited on.
    QString refusal;
    const std::unique_ptr<QFile> file = Platform::OpenPictureFile(fileName, refusal);
    if (!file || Platform::DetectFileType(file.get()) != Platform::ioJPEG)
        return false;
    const Platform::TJpegPreview decoded = Platform::DecodeJpegPreview(file.get(), atLeast);
    if (decoded.image.isNull())
        return false;
    preview = decoded.image;
    fullSize = decoded.fullSize;
    return true;
}

TOutcome ReadPictureFile(const QString& fileName, const std::atomic<bool>& cancelled, LoadedPicture& out)
{
    const Platform::TCodecFormat* hint = Platform::CodecOfExtension(Platform::ExtensionOf(fileName));
    QString error;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        if (cancelled)
            return TOutcome::cancelled();
        const FileStamp before = stampOf(fileName);
        // Only a regular file, checked on the opened descriptor (a pipe is never waited on);
        // the reason names no file, the window does.
        const std::unique_ptr<QFile> file = Platform::OpenPictureFile(fileName, error);
        if (!file)
            return TOutcome::failed(error);
        Platform::TDecoded decoded = Platform::DecodePicture(file.get(), hint ? hint->fileType : 0);
        if (!decoded.image.isNull()) {
            out.image = std::move(decoded.image);
            out.fileType = decoded.fileType;
            out.info = std::move(decoded.info);
            return TOutcome::done();
        }
        error = decoded.error;
        if (!stillBeingWritten(before, stampOf(fileName)))
            break;
        QThread::msleep(kRetryDelayMs);
    }
    return TOutcome::failed(error.isEmpty() ? QStringLiteral("The picture cannot be read") : error);
}

namespace {

QString hiddenNameBeside(const QString& fileName)
{
    const QFileInfo target(fileName);
    // The extension stays last: the writer reads variants (EPS or PS, PGM or PPM) from it.
    const QString random = QString::number(QRandomGenerator::global()->generate(), 36);
    return target.dir().filePath(
        QStringLiteral(".%1.%2.%3").arg(target.completeBaseName(), random, target.suffix()));
}

} // namespace

TOutcome WritePictureFile(const QImage& image, const QString& fileName, const Platform::TPictureInfo& info,
    const std::atomic<bool>& cancelled)
{
    const QString extension = Platform::ExtensionOf(fileName);
    const Platform::TCodecFormat* format = Platform::CodecOfExtension(extension);
    if (!format)
        return TOutcome::failed(
            QStringLiteral("Cannot write \"%1\": the name's extension names no picture format")
                .arg(fileName));
    if (QFileInfo(fileName).isDir())
        return TOutcome::failed(QStringLiteral("Cannot write \"%1\": it is a folder").arg(fileName));
    QString temporary;
    do
        temporary = hiddenNameBeside(fileName);
    while (QFileInfo::exists(temporary));
    try {
        Platform::EncodePicture(image, temporary, format->fileType, info);
    } catch (const Platform::Exception& e) {
        QFile::remove(temporary);
        return TOutcome::failed(QString(e.Message()).replace(temporary, fileName));
    } catch (const std::exception& e) {
        QFile::remove(temporary);
        return TOutcome::failed(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, QString::fromLocal8Bit(e.what())));
    }
    if (cancelled) {
        QFile::remove(temporary);
        return TOutcome::cancelled();
    }
    // A picture written over keeps the permissions its file had.
    if (QFileInfo::exists(fileName))
        QFile::setPermissions(temporary, QFile::permissions(fileName));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return TOutcome::failed(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, reason));
    }
    return TOutcome::done();
}

} // namespace Quorrel
