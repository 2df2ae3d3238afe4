// SPDX-License-Identifier: MIT
// The updater's part of every start, before any window exists: an ordinary start cleans up
// (and finishes or undoes an installation a dead installer left); a start with --AUTOUPDATE=
// is the installer, which puts the downloaded files in place and starts the installed program
// (told why when it installed nothing, Korvex.AutoUpdate.Notice).
#pragma once

#include <QString>

namespace Korvex {

// Runs once per process; ends the process when this start was the installer.
void UpdateStartup();

} // namespace Korvex
