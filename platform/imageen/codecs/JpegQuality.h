// Stands in for the image library's reading of a JPEG's encoding parameters.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>

namespace Platform {

// The quality (1-100) whose standard (IJG) quantisation tables, scaled as libjpeg scales them,
// lie nearest to the tables of the JPEG file's bytes; 0 when the bytes hold no JPEG tables.
int EstimateJpegQuality(const QByteArray& file);

// The chroma subsampling of the JPEG file's first frame header.
TJpegSubsampling JpegSubsamplingOf(const QByteArray& file);

} // namespace Platform
