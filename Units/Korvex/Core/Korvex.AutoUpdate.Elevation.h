// SPDX-License-Identifier: MIT
// The installer restarted with the rights the install folder needs (pkexec). pkexec clears the
// environment, so the asking side passes on its command line what the root side needs: its
// runtime folder (update folder, log, locks), whether it logs, and a file with its desktop
// session's variables for starting the installed program as the user again.
#pragma once

#include <QString>

namespace Korvex::Updater {

// Restarts source through the elevation program with CMD + " --ELEVATED" and the asking side's
// facts; false when it could not be started.
bool RestartElevated(const QString& source, const QString& CMD);

// On the elevated side, before anything else: takes the runtime folder and the log switch the
// asking side passed.
void AdoptElevationSwitches();

// The elevated side installs only from an update folder owned by the asking user and not
// writable by others, into the folder the user named (already resolved).
bool ElevatedRequestIsSound(const QString& targetDir, const QString& updateDir);

// The command line without the switches RestartElevated added after " --ELEVATED".
QString RemoveElevationSwitches(const QString& CMD);

// Starts the installed program as the asking user, in that user's session.
bool StartAsAskingUser(const QString& target, const QString& params, quint32* error);

// The user who asked for the elevation (PKEXEC_UID, else SUDO_UID), else this process's user.
quint32 AskingUser();

} // namespace Korvex::Updater
