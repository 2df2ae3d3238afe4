// Stands in for the image library's readers.
// SPDX-License-Identifier: MIT
#include "CodecRead.h"

#include "CodecFormats.h"
#include "CodecLimits.h"
#include "CodecMagick.h"

#include "CodecSvgRead.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

qint64 DecodeBudget()
{
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kCeiling = 4096 * kMiB;
    const qint64 limit = qint64(QImageReader::allocationLimit()) * kMiB;
    return limit > 0 ? std::min(limit, kCeiling) : kCeiling;
}

bool FitsDecodeBudget(QSize size, QString& error)
{
    if (!size.isValid())
        return true;
    // Sides up to 2^31 - 1 each: their product fits, four times it may not.
    const qint64 budget = DecodeBudget();
    if (qint64(size.width()) * size.height() <= budget / 4)
        return true;
    error = QStringLiteral("The picture claims %1 x %2 pixels, more than the %3 MiB a picture may take")
                .arg(size.width())
                .arg(size.height())
                .arg(budget / (1024 * 1024));
    return false;
}

qint64 MaxPictureFileSize()
{
    return DecodeBudget();
}

namespace {

QString tooLarge()
{
    return QStringLiteral("The file is larger than the %1 MiB a picture may take")
        .arg(MaxPictureFileSize() / (1024 * 1024));
}

QString kindOfEntry(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket");
    return QStringLiteral("is not a regular file");
}

// The device's bytes from start, refused when there are more than a picture file may hold.
// A sequential device is read in pieces so that an endless one stops at the limit.
bool readBounded(QIODevice* device, qint64 start, QByteArray& bytes, QString& error)
{
    const qint64 limit = MaxPictureFileSize();
    if (!device->isSequential()) {
        device->seek(start);
        if (device->size() - start > limit) {
            error = tooLarge();
            return false;
        }
        bytes = device->readAll();
        return true;
    }
    constexpr qint64 kPiece = 1024 * 1024;
    // A pipe or socket whose writer pauses this long is taken as ended.
    constexpr int kWaitForMoreMs = 1000;
    bytes.clear();
    while (true) {
        const QByteArray piece = device->read(std::min(kPiece, limit + 1 - bytes.size()));
        if (piece.isEmpty() && !device->waitForReadyRead(kWaitForMoreMs))
            break;
        bytes += piece;
        if (bytes.size() > limit) {
            bytes.clear();
            error = tooLarge();
            return false;
        }
    }
    return true;
}

// What Qt's reader made of the content: a picture, a failed decode, or content it does not
// take at all (no reader for the format, or a variant its reader does not handle).
enum class TQtOutcome { Read, Failed, NotTaken };

TQtOutcome decodeWithQt(QIODevice* device, qint64 start, const QByteArray& qtName, QImage& image, QString& error)
{
    device->seek(start);
    // SVG is drawn from the file alone: its external references and entities are taken out
    // before the renderer sees it.
    QByteArray safeSvg;
    QBuffer svgDevice(&safeSvg);
    if (qtName == "svg") {
        QByteArray bytes;
        if (!readBounded(device, start, bytes, error))
            return TQtOutcome::Failed;
        safeSvg = SelfContainedSvg(bytes, error);
        if (safeSvg.isEmpty())
            return TQtOutcome::Failed;
        svgDevice.open(QIODevice::ReadOnly);
        device = &svgDevice;
    }
    QImageReader reader(device, qtName);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        error = reader.errorString();
        return TQtOutcome::NotTaken;
    }
    // The header's claim is checked before any pixel memory is taken: not every Qt decoder
    // applies the allocation limit itself, and a few bytes can claim gigabytes.
    if (!FitsDecodeBudget(reader.size(), error))
        return TQtOutcome::Failed;
    image = reader.read();
    if (image.isNull()) {
        error = reader.errorString();
        return TQtOutcome::Failed;
    }
    return TQtOutcome::Read;
}

QImage decodeWithMagick(QIODevice* device, qint64 start, const QByteArray& magickName, QString& error)
{
    // The whole file is held in memory for ImageMagick, within the file size limit.
    QByteArray bytes;
    if (!readBounded(device, start, bytes, error))
        return {};
    return MagickDecode(bytes, magickName, error);
}

QImage decodeAs(const TCodecFormat& format, QIODevice* device, qint64 start, QString& error)
{
    if (format.reader == TCodecLibrary::None) {
        error = QStringLiteral("The %1 format cannot be read").arg(format.extensions.first().toUpper());
        return {};
    }
    QImage image;
    if (format.reader == TCodecLibrary::Qt) {
        const TQtOutcome outcome = decodeWithQt(device, start, format.qtName, image, error);
        // A decode error is final: a second reader would only spend the time again.
        if (outcome != TQtOutcome::NotTaken || format.magickName.isEmpty())
            return image;
    }
    if (!format.magickName.isEmpty()) {
        QString magickError;
        image = decodeWithMagick(device, start, format.magickName, magickError);
        if (error.isEmpty() || image.isNull())
            error = magickError;
    }
    return image;
}

TDecoded decodeSeekable(QIODevice* device, int hintType)
{
    TDecoded result;
    const qint64 start = device->pos();
    if (device->size() - start > MaxPictureFileSize()) {
        result.error = tooLarge();
        return result;
    }
    const TCodecFormat* hint = CodecOfFileType(hintType);
    if (hint) {
        result.image = decodeAs(*hint, device, start, result.error);
        if (!result.image.isNull()) {
            result.fileType = hint->fileType;
            return result;
        }
    }
    // The name may lie (a PNG called .jpg) or say nothing: the content decides.
    device->seek(start);
    const int detected = DetectFileType(device);
    const TCodecFormat* format = CodecOfFileType(detected);
    if (format && format != hint) {
        QString error;
        result.image = decodeAs(*format, device, start, error);
        if (!result.image.isNull()) {
            result.fileType = detected;
            result.error.clear();
            return result;
        }
        result.error = error;
    }
    if (result.error.isEmpty())
        result.error = QStringLiteral("Unknown picture format");
    device->seek(start);
    return result;
}

} // namespace

TDecoded DecodePicture(QIODevice* device, int hintType)
{
    if (!device || !device->isReadable()) {
        TDecoded result;
        result.error = QStringLiteral("Nothing to read from");
        return result;
    }
    if (!device->isSequential())
        return decodeSeekable(device, hintType);
    // A pipe or socket is taken in whole first (within the limit), so detection can look again.
    QByteArray bytes;
    TDecoded result;
    if (!readBounded(device, 0, bytes, result.error))
        return result;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeSeekable(&buffer, hintType);
}

std::unique_ptr<QFile> OpenPictureFile(const QString& fileName, QString& error)
{
    const QString shown = QFileInfo(fileName).absoluteFilePath();
    const QByteArray name = QFile::encodeName(fileName);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the checks below then refuse it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        error = QStringLiteral("Cannot open \"%1\". %2").arg(shown, qt_error_string(errno));
        return nullptr;
    }
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) == -1) {
        error = QStringLiteral("Cannot examine \"%1\". %2").arg(shown, qt_error_string(errno));
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = QStringLiteral("\"%1\" %2, not a picture file").arg(shown, kindOfEntry(info.st_mode));
        return nullptr;
    }
    if (info.st_size > MaxPictureFileSize()) {
        error = QStringLiteral("\"%1\": %2").arg(shown, tooLarge());
        return nullptr;
    }
    // A regular file never blocks; reads go back to the usual mode.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = QStringLiteral("Cannot open \"%1\". %2").arg(shown, file->errorString());
        return nullptr;
    }
    closeFd.dismiss();
    return file;
}

} // namespace Platform
