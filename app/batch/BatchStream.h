// SPDX-License-Identifier: MIT
#pragma once

#include "BatchOptions.h"
#include "BatchPicture.h"

#include <QString>

#include <functional>

namespace Quorrel {

// How streaming a picture went.
struct StreamedPicture
{
    enum Verdict {
        Written, // outcome.result holds the file
        Failed, // outcome.error says why nothing was written
        WholePicture, // not streamed, nothing read or written: whyNot says why
    };
    Verdict verdict = WholePicture;
    PictureOutcome outcome;
    QString whyNot;
};

// StretchPicture without the picture in memory, for a PNG or JPEG written as PNG or JPEG:
// rows are decoded, the band's rows resampled and the rows encoded as they pass, so memory
// holds the rows the band's filter taps reach and the codecs' buffers. The file is the one
// the whole-picture path writes, byte for byte, in every layout the readers give (grey, grey
// with alpha, RGB, RGBA, at 8 and 16 bits), fitted to the output format with the same note,
// with the same refusals and messages; a picture that cannot give the same bytes this way (an
// EXIF orientation that turns it, an interlaced PNG, a progressive JPEG, colour with alpha
// written as PNG, whose grey-with-alpha form only the whole picture tells, grey written as
// JPEG, other formats) is left to that path. progress is told the percentage of rows done.
StreamedPicture StreamPicture(const BatchOptions& options, const QString& picture, OutputClaims& claims,
    const std::function<void(int percent)>& progress);

} // namespace Quorrel
