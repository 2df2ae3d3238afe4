// SPDX-License-Identifier: MIT
// The installer restarted with the rights the install folder needs (pkexec). pkexec clears the
// environment, so the asking side passes on its command line what the root side needs: its
// runtime folder (update folder, log, locks), whether it logs, and a file with its desktop
// session's variables for starting the installed program as the user again.
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex::Updater {

enum class TElevation {
    // No elevation program, or it could not be started.
    Unavailable,
    // The elevated installer ran to its end: it has started the installed program.
    Done,
    // The user refused (or could not give) the rights, or the elevated side failed.
    Refused
};

// Restarts source through the elevation program with params, "--ELEVATED" and the asking
// side's facts, and waits until it has ended.
TElevation RestartElevated(const QString& source, const QStringList& params);

// On the elevated side, before anything else: takes the runtime folder and the log switch the
// asking side passed.
void AdoptElevationSwitches();

// The elevated side installs only from an update folder owned by the asking user and not
// writable by others, into the folder the user named (already resolved).
bool ElevatedRequestIsSound(const QString& targetDir, const QString& updateDir);

// Starts the installed program as the asking user, in that user's session.
bool StartAsAskingUser(const QString& target, const QStringList& args, quint32* error);

// The user who asked for the elevation (PKEXEC_UID, else SUDO_UID), else this process's user.
quint32 AskingUser();

} // namespace Korvex::Updater
