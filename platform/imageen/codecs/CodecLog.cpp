// Stands in for the image library's warnings about parts of a picture it could not use.
// SPDX-License-Identifier: MIT
#include "CodecLog.h"

namespace Platform {

Q_LOGGING_CATEGORY(codecLog, "korvex.codec", QtWarningMsg)

} // namespace Platform
