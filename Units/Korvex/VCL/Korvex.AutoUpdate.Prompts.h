// SPDX-License-Identifier: MIT
// The update check as the window runs it: its questions through the prompt functions, the
// download's progress in a dialog with Cancel, and the window's part of the hand-over.
#pragma once

#include "Korvex.AutoUpdate.Check.h"

#include <functional>

namespace Korvex {

struct TUpdateWindow
{
    // Asks about unsaved work before the installer starts; false (Cancel) ends the update.
    std::function<bool()> SaveEdits;
    // Closes the window the normal way once the installer runs.
    std::function<void()> Close;
};

// CheckUpdate with the prompts of the program.
bool CheckUpdate(const QUuid& ID, bool Force, bool RunUpdate, const TUpdateWindow& window);

} // namespace Korvex
