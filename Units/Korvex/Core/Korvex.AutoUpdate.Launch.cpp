// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Launch.h"

#include "Korvex.Spawn.h"
#include "LastError.h"

namespace Korvex::Updater {

bool StartProgram(const QString& file, const QStringList& args, quint32* error)
{
    // JoinParams quotes so that the shell execution's SplitParams gives args back unchanged.
    const bool ok = ShellExec(file, JoinParams(args), TSpawnEvent(), nullptr, false);
    *error = ok ? 0 : Platform::GetLastError();
    return ok;
}

} // namespace Korvex::Updater
