// Stands in for the image library's readers.
// SPDX-License-Identifier: MIT
#include "CodecRead.h"
#include "ImageEnIO.h"

#include "CodecContent.h"
#include "CodecCutShort.h"
#include "CodecFormats.h"
#include "CodecIcons.h"
#include "CodecLimits.h"
#include "CodecLog.h"
#include "CodecMagick.h"
#include "CodecMetadata.h"
#include "CodecPngRead.h"
#include "CodecTiffPlanar.h"
#include "CodecVariants.h"
#include "CodecWebpRead.h"
#include "JpegQuality.h"
#include "Orientation.h"

#include "CodecSvgRead.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

qint64 DecodeBudget()
{
    // Every reader's first question: the limit is raised to what the machine allows before it.
    RaiseDecoderAllocationLimit();
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kCeiling = 4096 * kMiB;
    const qint64 limit = qint64(QImageReader::allocationLimit()) * kMiB;
    const qint64 budget = limit > 0 ? std::min(limit, kCeiling) : kCeiling;
    // A smaller budget set from outside, so that a test can show a picture over it with a
    // small file.
    static const qint64 lowered = qEnvironmentVariableIntValue("QUORREL_DECODE_BUDGET_MIB") * kMiB;
    return lowered > 0 ? std::min(lowered, budget) : budget;
}

bool FitsDecodeBudget(QSize size, QString& error, int bytesPerPixel)
{
    if (!size.isValid())
        return true;
    // Sides up to 2^31 - 1 each: their product fits, a multiple of it may not.
    const qint64 budget = DecodeBudget();
    if (qint64(size.width()) * size.height() <= budget / std::max(1, bytesPerPixel))
        return true;
    error = (bytesPerPixel > 4
            ? QStringLiteral("The picture claims %1 x %2 pixels, whose decoding takes more than the %3 MiB a "
                             "picture may take")
            : QStringLiteral("The picture claims %1 x %2 pixels, more than the %3 MiB a picture may take"))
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

// Why an entry that is not a regular file is no picture.
QString kindOfEntry(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("It is a folder, not a picture file");
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a named pipe (FIFO), not a picture file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("It is a device, not a picture file");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a picture file");
    return QStringLiteral("It is not a regular file");
}

// What Qt's reader made of the content: a picture, a failed decode, or content it does not
// take at all (no reader for the format, or a variant its reader does not handle).
enum class TQtOutcome { Read, Failed, NotTaken };

TQtOutcome decodeWithQt(const QByteArray& bytes, const QByteArray& qtName, QImage& image, QString& error)
{
    QBuffer device;
    // SVG is drawn from the file alone: its external references and entities are taken out
    // before the renderer sees it.
    if (qtName == "svg") {
        const QByteArray safe = SelfContainedSvg(bytes, error);
        if (safe.isEmpty())
            return TQtOutcome::Failed;
        device.setData(safe);
    } else {
        device.setData(bytes);
    }
    device.open(QIODevice::ReadOnly);
    // Icon files hold several sizes: the largest is the picture.
    if (qtName == "ico" || qtName == "cur" || qtName == "icns") {
        image = LargestIcon(&device, 0, qtName, error);
        return image.isNull() ? TQtOutcome::Failed : TQtOutcome::Read;
    }
    QImageReader reader(&device, qtName);
    // Orientation is applied once for every format after decoding (DecodePicture).
    reader.setAutoTransform(false);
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

// The readers of our own and of the formats' own libraries; they fill info themselves.
QImage decodeOwn(const TCodecFormat& format, const QByteArray& bytes, TPictureInfo& info, QString& error)
{
    if (!format.decode) {
        error = QStringLiteral("No reader for this format");
        return {};
    }
    TDecoded own;
    format.decode(bytes, own);
    info = std::move(own.info);
    error = own.error;
    return own.image;
}

// Our readers of the formats users open most, straight into the bitmap's pixel formats, as
// stored (finish adds the metadata and turns them upright). true when that settles it: decoded,
// or refused outright (over the budget, a hostile scan count); false leaves the bytes to Qt
// and ImageMagick.
bool decodeFast(const TCodecFormat& format, const QByteArray& bytes, QString& error, QImage& image)
{
    if (format.reader != TCodecLibrary::Qt || !format.decode)
        return false;
    TDecoded fast;
    const TReadOutcome outcome = format.decode(bytes, fast);
    error = fast.error;
    // The metadata comes from the one metadata step (finish), which also checks it.
    if (outcome == TReadOutcome::Decoded)
        image = std::move(fast.image);
    return outcome != TReadOutcome::Failed;
}

QImage decodeAs(const TCodecFormat& format, const QByteArray& bytes, TPictureInfo& info, QString& error)
{
    QImage image;
    if (decodeFast(format, bytes, error, image))
        return image;
    // A decode error of Qt's reader is final: a second reader would only spend the time again.
    bool secondReader = true;
    // Qt's TIFF reader asks libtiff for whole strips, whose size only the header knows.
    if (format.fileType == ioTIFF && !TiffFitsDecodeBudget(bytes, error))
        return {};
    if (format.fileType == ioWebP && !WebpFitsDecodeBudget(bytes, error))
        return {};
    if (DecodeVariant(format.fileType, bytes, image, error))
        secondReader = false;
    else if (format.reader == TCodecLibrary::Qt)
        secondReader = decodeWithQt(bytes, format.qtName, image, error) == TQtOutcome::NotTaken;
    else if (format.reader == TCodecLibrary::Own)
        image = decodeOwn(format, bytes, info, error);
    // Qt's reader shows the missing part of some formats black; such a file is not read.
    if (!image.isNull() && IsCutShort(format.fileType, bytes)) {
        image = {};
        secondReader = false;
        error = QStringLiteral("The %1 data is cut short").arg(format.extensions.first().toUpper());
    }
    // ImageMagick also takes the variants the format's first reader does not take at all.
    if (image.isNull() && secondReader && !format.magickName.isEmpty() && format.reader != TCodecLibrary::None) {
        QString magickError;
        image = MagickDecode(bytes, format.magickName, magickError);
        if (error.isEmpty())
            error = magickError;
    }
    if (format.reader == TCodecLibrary::None)
        error = QStringLiteral("The %1 format cannot be read").arg(format.extensions.first().toUpper());
    return image;
}

// What every decoded picture gets alike: its metadata, the JPEG encoding facts, the stored
// orientation applied once, and the colour profile attached for display.
void finish(TDecoded& result, const QByteArray& bytes)
{
    if (result.fileType == ioPNG) {
        // The metadata reader would read all of a PNG; its picture data stays out.
        ReadMetadata(PngWithoutPictureData(bytes), result.fileType, result.info);
    } else {
        ReadMetadata(bytes, result.fileType, result.info);
    }
    if (result.fileType == ioJPEG) {
        result.info.jpegQuality = EstimateJpegQuality(bytes);
        result.info.jpegSubsampling = JpegSubsamplingOf(bytes);
    }
    // A lossless WebP holds its picture in a "VP8L" chunk, a lossy one in "VP8 ".
    if (result.fileType == ioWebP)
        result.info.lossless = bytes.indexOf("VP8L") >= 12 && bytes.indexOf("VP8 ") < 0;
    if (result.info.icc.isEmpty() && result.image.colorSpace().isValid())
        result.info.icc = result.image.colorSpace().iccProfile();
    // A reader that turns the picture upright from the container's own rotation and mirroring
    // leaves an EXIF orientation that only repeats it.
    const TCodecFormat* format = CodecOfFileType(result.fileType);
    if (!format || !(format->caps & TCodecCap::OrientsItself))
        result.image = Orient(result.image, StoredOrientation(result.info));
    if (!result.info.icc.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(result.info.icc);
        if (space.isValid())
            result.image.setColorSpace(space);
        else
            qCWarning(codecLog, "The picture's colour profile cannot be used; it is shown as sRGB");
    }
}

} // namespace

TDecoded DecodePicture(QIODevice* device, int hintType)
{
    RouteTiffMessages();
    TDecoded result;
    if (!device || !device->isReadable()) {
        result.error = QStringLiteral("Nothing to read from");
        return result;
    }
    const qint64 start = device->pos();
    const TPictureContent content(device, start);
    if (!content.error().isEmpty()) {
        result.error = content.error();
        return result;
    }
    const QByteArray& bytes = content.bytes();
    if (bytes.isEmpty()) {
        result.error = EmptyFileText();
        return result;
    }
    const TCodecFormat* hint = CodecOfFileType(hintType);
    if (hint) {
        result.image = decodeAs(*hint, bytes, result.info, result.error);
        if (!result.image.isNull()) {
            result.fileType = hint->fileType;
            finish(result, bytes);
            return result;
        }
    }
    // The name may lie (a PNG called .jpg) or say nothing: the content decides.
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    const int detected = DetectFileType(&probe);
    const TCodecFormat* format = CodecOfFileType(detected);
    if (format && format != hint) {
        QString error;
        result.info = {};
        result.image = decodeAs(*format, bytes, result.info, error);
        if (!result.image.isNull()) {
            result.fileType = detected;
            result.error.clear();
            finish(result, bytes);
            return result;
        }
        result.error = error;
    }
    if (result.error.isEmpty())
        result.error = QStringLiteral("Unknown picture format");
    result.info = {};
    device->seek(start);
    return result;
}

std::unique_ptr<QFile> OpenPictureFile(const QString& fileName, QString& error)
{
    const QByteArray name = QFile::encodeName(fileName);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the checks below then refuse it.
    const int fd = name.isEmpty() ? -1 : ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        error = name.isEmpty() ? MissingFileText() : OpenFailureText(errno);
        return nullptr;
    }
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) == -1) {
        error = qt_error_string(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = kindOfEntry(info.st_mode);
        return nullptr;
    }
    if (info.st_size == 0) {
        error = EmptyFileText();
        return nullptr;
    }
    if (info.st_size > MaxPictureFileSize()) {
        error = FileTooLargeText();
        return nullptr;
    }
    // A regular file never blocks; reads go back to the usual mode.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file->errorString();
        return nullptr;
    }
    closeFd.dismiss();
    return file;
}

QString MissingFileText()
{
    return QStringLiteral("The file does not exist");
}

QString EmptyFileText()
{
    return QStringLiteral("The file is empty");
}

QString CannotOpenText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Cannot open \"%1\": %2").arg(QFileInfo(fileName).absoluteFilePath(), reason);
}

QString OpenFailureText(int errorCode)
{
    switch (errorCode) {
    case ENOENT:
        return MissingFileText();
    case ENOTDIR:
        return QStringLiteral("A part of the path is not a folder");
    default:
        // The system's own words: "Permission denied", "Too many levels of symbolic links",
        // "File name too long" ...
        return qt_error_string(errorCode);
    }
}

} // namespace Platform
