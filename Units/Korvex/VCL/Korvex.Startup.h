// SPDX-License-Identifier: MIT
#pragma once

namespace Korvex {

// The start-up code of the library's units, in their fixed order; the first call in main().
void startUnits(int argc, char** argv);
// Releases what the units hold, in reverse order; after the event loop has ended.
void stopUnits();

} // namespace Korvex
