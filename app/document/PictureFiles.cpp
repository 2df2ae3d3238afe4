// SPDX-License-Identifier: MIT
#include "PictureFiles.h"

#include "CodecFormats.h"
#include "PictureStore.h"

namespace Quorrel {

namespace {

// A file still being written gets this many reads, this far apart, before its error counts.
constexpr int kReadAttempts = 8;
constexpr int kRetryDelayMs = 250;

TOutcome documentOutcome(const Platform::TStoreOutcome& outcome, const QString& failure)
{
    switch (outcome.kind) {
    case Platform::TStoreOutcome::Done: {
        TOutcome done = TOutcome::done();
        done.note = outcome.note;
        return done;
    }
    case Platform::TStoreOutcome::Cancelled:
        return TOutcome::cancelled();
    default:
        return TOutcome::failed(failure);
    }
}

} // namespace

bool ReadPicturePreview(const QString& fileName, QSize atLeast, QImage& preview, QSize& fullSize)
{
    return Platform::ReadPicturePreview(fileName, atLeast, preview, fullSize);
}

TOutcome ReadPictureFile(const QString& fileName, const std::atomic<bool>& cancelled, LoadedPicture& out)
{
    Platform::TReadOptions options;
    options.attempts = kReadAttempts;
    options.pauseMs = kRetryDelayMs;
    options.stillWritingMs = kRetryDelayMs * 2;
    options.cancelled = &cancelled;
    Platform::TReadPicture read = Platform::ReadPicture(fileName, options);
    if (read.outcome.succeeded()) {
        out.image = std::move(read.image);
        out.fileType = read.fileType;
        out.info = std::move(read.info);
    }
    // The reason alone: the window names the file.
    return documentOutcome(read.outcome, read.outcome.reason);
}

TOutcome WritePictureFile(const QImage& image, const QString& fileName, const Platform::TPictureInfo& info,
    const std::atomic<bool>& cancelled)
{
    Platform::TWriteOptions options;
    options.cancelled = &cancelled;
    const Platform::TStoreOutcome written = Platform::WritePicture(image, fileName, info, options);
    return documentOutcome(written, written.message());
}

TOutcome WriteDragFile(const QImage& image, const QString& fileName, const Platform::TPictureInfo& info)
{
    Platform::TWriteOptions options;
    options.fileType = Platform::ioPNG;
    const Platform::TStoreOutcome written = Platform::WritePicture(image, fileName, info, options);
    return documentOutcome(written, written.message());
}

} // namespace Quorrel
