// SPDX-License-Identifier: MIT
#include "BatchPicture.h"

#include "BandRowsInput.h"
#include "BatchNames.h"
#include "CodecFormats.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "Exceptions.h"
#include "IEBitmap.h"
#include "ImageEnIO.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace Quorrel {

namespace {

PictureOutcome failure(QString reason)
{
    return { QString(), std::move(reason) };
}

Platform::TDecoded decode(QFile& file)
{
    Platform::RaiseDecoderAllocationLimit();
    const Platform::TCodecFormat* byName = Platform::CodecOfExtension(Platform::ExtensionOf(file.fileName()));
    try {
        return Platform::DecodePicture(&file, byName ? byName->fileType : Platform::ioUnknown);
    } catch (const std::bad_alloc&) {
        Platform::TDecoded failed;
        failed.error = QStringLiteral("not enough memory to decode the picture");
        return failed;
    }
}

} // namespace

bool OutputClaims::claim(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    const QString key = QFileInfo(path).absoluteFilePath();
    if (m_paths.contains(key))
        return false;
    m_paths.insert(key);
    return true;
}

PictureOutcome StretchPicture(
    const BatchOptions& options, const QString& picture, BandStretcher& stretcher, OutputClaims& claims)
{
    // Only a regular file is read (a pipe or a device would block the run or never end); the
    // reason is told in the window's words.
    QString refusal;
    const std::unique_ptr<QFile> file = Platform::OpenPictureFile(picture, refusal);
    if (!file)
        return failure(refusal);
    Platform::TDecoded decoded = decode(*file);
    file->close();
    if (decoded.image.isNull())
        return failure(QStringLiteral("cannot read it: %1").arg(decoded.error));

    // The window's bitmap holds the picture in the same form, so both stretch the same pixels.
    const Platform::TIEBitmap master(std::move(decoded.image));
    QString misfit;
    const std::optional<BandOperation> operation = BandOperationFor(options, master.Height(), misfit);
    if (!operation)
        return failure(misfit);
    BandStretcher::Preview preview;
    if (!operation->apply(master.Image(), stretcher, preview))
        return failure(NoRowLeft(operation->scale()));

    const OutputTarget target = OutputFor(options, picture, decoded.fileType);
    if (!claims.claim(target.path))
        return failure(QStringLiteral("another picture of this run is written to %1").arg(target.path));
    if (QFileInfo::exists(target.path) && !options.overwrite)
        return failure(QStringLiteral("%1 exists; --overwrite replaces it").arg(target.path));
    try {
        Platform::EncodePicture(preview.result, target.path, target.fileType, decoded.info);
    } catch (const Platform::Exception& error) {
        return failure(QStringLiteral("cannot write %1: %2").arg(target.path, error.Message()));
    } catch (const std::bad_alloc&) {
        return failure(QStringLiteral("cannot write %1: not enough memory").arg(target.path));
    }
    return { target.path, QString() };
}

} // namespace Quorrel
