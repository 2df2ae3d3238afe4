// Stands in for the image library's result codes of its own readers.
// SPDX-License-Identifier: MIT
#pragma once

namespace Platform {

// How one of the readers written here ended. Failed lets the general readers (Qt, ImageMagick)
// try the bytes, as they take variants these do not; Refused is final, for a picture that must
// not be decoded at all (over the size budget, a hostile scan count) or whose data a reader
// took and found damaged where the general reader would fail alike.
enum class TReadOutcome { Decoded, Refused, Failed };

} // namespace Platform
