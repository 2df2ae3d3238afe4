// Stands in for the image library's warnings about parts of a picture it could not use.
// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

namespace Platform {

// Diagnostics of the codecs: metadata or a profile that was ignored, a fallback taken.
// Warnings show on stderr unless the category is switched off.
Q_DECLARE_LOGGING_CATEGORY(codecLog)

} // namespace Platform
