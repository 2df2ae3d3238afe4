// Stands in for the image library's check that a file holds all of its picture data.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace Platform {

// True when the file's own header promises more picture data than the file holds, for the
// formats whose general reader fills what is missing with black instead of failing: an
// uncompressed BMP shorter than its rows, a GIF whose first picture's data ends early.
// Other formats, and files whose size the header does not tell, give false.
bool IsCutShort(int fileType, const QByteArray& file);

} // namespace Platform
