// SPDX-License-Identifier: MIT
#include "BatchPicture.h"

#include "BandRowsInput.h"
#include "BatchNames.h"
#include "BatchStream.h"
#include "IEBitmap.h"
#include "PictureStore.h"

#include <QFileInfo>

namespace Quorrel {

namespace {

PictureOutcome failure(QString reason)
{
    return { QString(), std::move(reason), QString() };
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

PictureOutcome StretchPicture(const BatchOptions& options, const QString& picture, BandStretcher& stretcher,
    OutputClaims& claims, const std::function<void(int percent)>& progress)
{
    const StreamedPicture streamed = StreamPicture(options, picture, claims, progress);
    if (streamed.verdict != StreamedPicture::WholePicture)
        return streamed.outcome;

    // Read once, as the window reads (the extension tells formats without a signature); the
    // run's report names the picture.
    Platform::TReadPicture decoded = Platform::ReadPicture(picture);
    if (decoded.outcome.kind == Platform::TStoreOutcome::Refused)
        return failure(decoded.outcome.reason);
    if (!decoded.outcome.succeeded())
        return failure(QStringLiteral("cannot read it: %1").arg(decoded.outcome.reason));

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
    Platform::TWriteOptions writing;
    writing.fileType = target.fileType;
    writing.overwrite = options.overwrite;
    const Platform::TStoreOutcome written = Platform::WritePicture(preview.result, target.path, decoded.info, writing);
    if (written.kind == Platform::TStoreOutcome::Exists)
        return failure(written.message() + QStringLiteral("; --overwrite replaces it"));
    if (!written.succeeded())
        return failure(written.message());
    return { target.path, QString(), written.note };
}

} // namespace Quorrel
