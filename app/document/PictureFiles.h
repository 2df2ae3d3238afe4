// SPDX-License-Identifier: MIT
#pragma once

#include "Outcome.h"
#include "PictureInfo.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace Quorrel {

struct LoadedPicture
{
    QImage image;
    int fileType = 0;
    Platform::TPictureInfo info;
};

// Reads a picture file through the picture store. A failure that can pass (the file changed
// while it was read: it is still being written) is tried again a few times; a decode error of
// a file that stands still is final. Runs on a worker thread; stops early when cancelled. A
// failure's error is the reason alone: the window names the file.
TOutcome ReadPictureFile(const QString& fileName, const std::atomic<bool>& cancelled, LoadedPicture& out);

// A reduced picture of a JPEG file that covers atLeast, decoded in the DCT domain at a fraction
// of the full decode's cost, and the upright size of the whole picture; false (nothing decoded)
// for other formats and for pictures too small to gain from it.
bool ReadPicturePreview(const QString& fileName, QSize atLeast, QImage& preview, QSize& fullSize);

// Writes image through the picture store in the format of fileName's extension, over an
// existing file (the user was asked). A failed or cancelled write leaves the target as it was
// and no temporary behind; a failure's error names the file. A success's note says what the
// format could not keep (composed over white, reduced to 8 bits), when it could not.
TOutcome WritePictureFile(const QImage& image, const QString& fileName, const Platform::TPictureInfo& info,
    const std::atomic<bool>& cancelled);

// Writes image as the PNG file that a drag out of the window hands to other programs, over
// the file an earlier drag left there; a failure's error names the file.
TOutcome WriteDragFile(const QImage& image, const QString& fileName, const Platform::TPictureInfo& info);

} // namespace Quorrel
