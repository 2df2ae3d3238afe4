// SPDX-License-Identifier: MIT
#pragma once

#include "Outcome.h"
#include "PictureInfo.h"

#include <QImage>
#include <QString>

#include <atomic>

namespace Quorrel {

struct LoadedPicture
{
    QImage image;
    int fileType = 0;
    Platform::TPictureInfo info;
};

// Reads a picture file through the one loader. A failure that can pass (the file changed
// while it was read: it is still being written) is tried again a few times; a decode error of
// a file that stands still is final. Runs on a worker thread; stops early when cancelled.
TOutcome ReadPictureFile(const QString& fileName, const std::atomic<bool>& cancelled, LoadedPicture& out);

// Writes image through the one saver in the format of fileName's extension. The picture goes
// to a hidden file beside the target, which replaces the target only when complete and not
// cancelled; a failed or cancelled write leaves the target as it was and no temporary behind.
TOutcome WritePictureFile(const QImage& image, const QString& fileName, const Platform::TPictureInfo& info,
    const std::atomic<bool>& cancelled);

} // namespace Quorrel
