// SPDX-License-Identifier: MIT
#include "PictureStore.h"

#include "AtomicFile.h"
#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "ImageEnIO.h"

#include <QDateTime>
#include <QIODevice>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

QString TStoreOutcome::message() const
{
    if (kind == Done || kind == Cancelled)
        return {};
    const char* verb = direction == Writing ? "write" : kind == Refused ? "open" : "read";
    return QStringLiteral("Cannot %1 \"%2\": %3").arg(QLatin1String(verb), fileName, reason);
}

namespace {

TStoreOutcome outcome(TStoreOutcome::Direction direction, const QString& fileName, TStoreOutcome::Kind kind,
    const QString& reason = {})
{
    return { kind, direction, QFileInfo(fileName).absoluteFilePath(), reason, {} };
}

// ---- reading ----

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

// A broken file that stands still fails the same way every time; one that is not there yet or
// is still being written may be readable a moment later.
bool mayBecomeReadable(const QString& fileName, const FileStamp& before, const TReadOptions& options)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return options.retryMissing;
    const FileStamp after = stampOf(fileName);
    return info.isFile()
        && (before != after || after.modified.msecsTo(QDateTime::currentDateTime()) < options.stillWritingMs);
}

TReadPicture readOnce(const QString& fileName, int hint)
{
    TReadPicture read;
    QString refusal;
    const std::unique_ptr<QFile> file = OpenPictureFile(fileName, refusal);
    if (!file) {
        read.outcome = outcome(TStoreOutcome::Reading, fileName, TStoreOutcome::Refused, refusal);
        return read;
    }
    TDecoded decoded;
    try {
        decoded = DecodePicture(file.get(), hint);
    } catch (const std::bad_alloc&) {
        // Past the checks of the claimed size a decoder may still run out of memory.
        decoded.error = QStringLiteral("Not enough memory to decode the picture");
    }
    if (decoded.image.isNull()) {
        read.outcome = outcome(TStoreOutcome::Reading, fileName, TStoreOutcome::Failed,
            decoded.error.isEmpty() ? QStringLiteral("The picture cannot be read") : decoded.error);
        return read;
    }
    read.outcome = outcome(TStoreOutcome::Reading, fileName, TStoreOutcome::Done);
    read.image = std::move(decoded.image);
    read.fileType = decoded.fileType;
    read.info = std::move(decoded.info);
    return read;
}

// ---- writing ----

// The system's error of a failed write step in plain words.
QString writeFailureText(int errorCode)
{
    switch (errorCode) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full");
    case EROFS:
        return QStringLiteral("The disk is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("You have no permission to write in the folder");
    case ENOENT:
        return QStringLiteral("The folder does not exist");
    default:
        return QString::fromLocal8Bit(std::strerror(errorCode));
    }
}

bool markedReadOnly(const struct stat& entry)
{
    return (entry.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Why the target must not be written, before anything is: empty when it may be. kind tells a
// refusal of an existing file from the others.
QString targetRefusal(const QString& fileName, bool overwrite, TStoreOutcome::Kind& kind)
{
    kind = TStoreOutcome::Refused;
    const QFileInfo target(fileName);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    struct stat entry = {};
    if (::stat(folder.constData(), &entry) != 0)
        return errno == ENOTDIR ? QStringLiteral("A part of the path is not a folder")
                                : errno == ENOENT ? QStringLiteral("The folder does not exist")
                                                  : writeFailureText(errno);
    if (!S_ISDIR(entry.st_mode))
        return QStringLiteral("A part of the path is not a folder");
    // Mode bits as well as access(): root passes every access check, yet a folder or file the
    // user marked read-only is not written for root either.
    if (markedReadOnly(entry))
        return QStringLiteral("The folder is read-only");
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return writeFailureText(errno);
    const QByteArray name = QFile::encodeName(target.absoluteFilePath());
    if (::stat(name.constData(), &entry) != 0)
        return errno == ENOENT ? QString() : writeFailureText(errno);
    if (S_ISDIR(entry.st_mode))
        return QStringLiteral("There is a folder of that name");
    if (!S_ISREG(entry.st_mode))
        return QStringLiteral("It is not a regular file");
    // A file that cannot be replaced anyway says so first, not that overwriting would help.
    if (markedReadOnly(entry))
        return QStringLiteral("The file is read-only");
    if (::access(name.constData(), W_OK) != 0)
        return errno == EROFS ? writeFailureText(errno) : QStringLiteral("You have no permission to change the file");
    if (!overwrite) {
        kind = TStoreOutcome::Exists;
        return QStringLiteral("The file already exists");
    }
    return {};
}

} // namespace

TReadPicture ReadPicture(const QString& fileName, const TReadOptions& options)
{
    RaiseDecoderAllocationLimit();
    int hint = options.fileType;
    if (hint == 0)
        if (const TCodecFormat* byName = CodecOfExtension(ExtensionOf(fileName)))
            hint = byName->fileType;
    QElapsedTimer clock;
    clock.start();
    TReadPicture read;
    for (int attempt = 1;; ++attempt) {
        if (options.cancelled && *options.cancelled) {
            read = {};
            read.outcome = outcome(TStoreOutcome::Reading, fileName, TStoreOutcome::Cancelled);
            return read;
        }
        const FileStamp before = stampOf(fileName);
        read = readOnce(fileName, hint);
        if (read.outcome.succeeded())
            return read;
        if (options.failedAttempt)
            options.failedAttempt(read.outcome);
        if (attempt >= options.attempts || (options.giveUpAfterMs >= 0 && clock.elapsed() > options.giveUpAfterMs)
            || !mayBecomeReadable(fileName, before, options))
            return read;
        QThread::msleep(options.pauseMs);
    }
}

bool ReadPicturePreview(const QString& fileName, QSize atLeast, QImage& preview, QSize& fullSize)
{
    QString refusal;
    const std::unique_ptr<QFile> file = OpenPictureFile(fileName, refusal);
    if (!file || DetectFileType(file.get()) != ioJPEG)
        return false;
    const TJpegPreview decoded = DecodeJpegPreview(file.get(), atLeast);
    if (decoded.image.isNull())
        return false;
    preview = decoded.image;
    fullSize = decoded.fullSize;
    return true;
}

TStoreOutcome WritePicture(
    const QImage& image, const QString& fileName, const TPictureInfo& info, const TWriteOptions& options)
{
    const auto refused = [&](const QString& reason) {
        return outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Refused, reason);
    };
    const auto failed = [&](const QString& reason) {
        return outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Failed, reason);
    };
    const QString extension = ExtensionOf(fileName);
    const TCodecFormat* format
        = options.fileType != 0 ? CodecOfFileType(options.fileType) : CodecOfExtension(extension);
    if (!format)
        return failed(QStringLiteral("The name's extension names no picture format"));
    if (format->writer == TCodecLibrary::None)
        return failed(QStringLiteral("This format cannot be written"));
    if (image.isNull())
        return failed(QStringLiteral("There is no picture"));
    TStoreOutcome::Kind refusal = TStoreOutcome::Refused;
    if (const QString reason = targetRefusal(fileName, options.overwrite, refusal); !reason.isEmpty())
        return outcome(TStoreOutcome::Writing, fileName, refusal, reason);

    QString error;
    QString note;
    QByteArray bytes;
    try {
        bytes = EncodePictureBytes(image, format->fileType, extension, info, error, &note);
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("Not enough memory to write the picture"));
    }
    if (bytes.isEmpty())
        return failed(error);
    if (options.cancelled && *options.cancelled)
        return outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Cancelled);
    TAtomicFile file(fileName);
    if (!file.open() || !file.write(bytes))
        return refused(writeFailureText(file.error()));
    if (options.cancelled && *options.cancelled) {
        file.cancel();
        return outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Cancelled);
    }
    if (!file.commit())
        return refused(writeFailureText(file.error()));
    TStoreOutcome written = outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Done);
    written.note = note;
    return written;
}

} // namespace Platform

namespace Platform {

// The atomic file as a device the encoders write into.
class TPictureStream::Device : public QIODevice
{
public:
    explicit Device(const QString& fileName)
        : m_file(fileName)
    {
    }
    bool start() { return m_file.open() && open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    TAtomicFile& file() { return m_file; }
    bool writeFailed() const { return m_writeFailed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_writeFailed || !m_file.write(QByteArray::fromRawData(data, qsizetype(length)))) {
            m_writeFailed = true;
            setErrorString(writeFailureText(m_file.error()));
            return -1;
        }
        return length;
    }

private:
    TAtomicFile m_file;
    bool m_writeFailed = false;
};

TPictureStream::TPictureStream(const QString& fileName, const TWriteOptions& options)
    : m_fileName(fileName)
{
    TStoreOutcome::Kind refusal = TStoreOutcome::Refused;
    if (const QString reason = targetRefusal(fileName, options.overwrite, refusal); !reason.isEmpty()) {
        m_opened = outcome(TStoreOutcome::Writing, fileName, refusal, reason);
        return;
    }
    m_device = std::make_unique<Device>(fileName);
    if (!m_device->start()) {
        m_opened = outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Refused,
            writeFailureText(m_device->file().error()));
        m_device.reset();
        return;
    }
    m_opened = outcome(TStoreOutcome::Writing, fileName, TStoreOutcome::Done);
}

TPictureStream::~TPictureStream() = default;

QIODevice* TPictureStream::device()
{
    return m_device.get();
}

TStoreOutcome TPictureStream::close(const QString& encoderError)
{
    if (!m_device)
        return m_opened;
    const std::unique_ptr<Device> device = std::move(m_device);
    TAtomicFile& file = device->file();
    if (device->writeFailed())
        return outcome(TStoreOutcome::Writing, m_fileName, TStoreOutcome::Refused, writeFailureText(file.error()));
    if (!encoderError.isEmpty()) {
        file.cancel();
        return outcome(TStoreOutcome::Writing, m_fileName, TStoreOutcome::Failed, encoderError);
    }
    if (!file.commit())
        return outcome(TStoreOutcome::Writing, m_fileName, TStoreOutcome::Refused, writeFailureText(file.error()));
    return outcome(TStoreOutcome::Writing, m_fileName, TStoreOutcome::Done);
}

} // namespace Platform
