// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Korvex {

// The program's name: the running executable's file name without folder and extension.
QString ProgName();

// Lets the user interface handle its pending events for about `milliseconds`.
void ProcessMessages(int milliseconds = 0);

} // namespace Korvex
