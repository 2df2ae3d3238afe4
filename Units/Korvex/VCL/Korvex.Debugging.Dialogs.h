// SPDX-License-Identifier: MIT
// The user-interface side of the debugging decision: whether the main window shows, the
// question box and the level menu.
#pragma once

#include "Korvex.Debugging.h"

namespace Korvex {

// The main window exists and is visible.
bool MainFormVisible();
// A Yes/No box titled "Confirm" with the arrow pointer: true for Yes, and when the box could
// not be shown.
bool ConfirmBox(const QString& Question);
// A modal menu of the levels dlNone to dlEverything at the pointer; dlNone when dismissed.
TDebugLevel DebugLevelMenu();

// Installs the three as the core unit's MainFormShown, ConfirmQuestion and ChooseDebugLevel.
void InitDebuggingUi();

} // namespace Korvex
