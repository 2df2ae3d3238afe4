// SPDX-License-Identifier: MIT
// When the installer puts nothing in place (no rights to the install folder, a file that
// cannot be replaced ...), it starts the installed program again and tells it why, so that
// the user, who answered Yes to the update, learns that the old version still runs.
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex {

enum class TNotInstalled {
    // The install folder may not be changed and no rights to change it were given.
    Rights,
    // A file could not be put in place; everything was put back.
    Files,
    // A file could not be put in place, and not everything could be put back.
    Partial,
    // The installed program belongs to the system's package manager.
    Package,
    // Another installer was at work.
    Busy,
    // Any other reason.
    Failed
};

namespace Updater {

// The argument that tells the installed program why: "--UPDATEFAILED=<reason>".
QString NotInstalledArg(TNotInstalled why);

// At start-up: takes the reason, or that there is none, from this start's arguments (args
// without the program).
void TakeNotInstalledNotice(const QStringList& args);

} // namespace Updater

// What to tell the user when this start follows an update that installed nothing: which
// version still runs from where, and why; empty after any other start.
QString UpdateNotInstalledMessage();

} // namespace Korvex
