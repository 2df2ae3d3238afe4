// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Launch.h"

#include "Korvex.Spawn.h"
#include "LastError.h"

namespace Korvex::Updater {

bool StartProgram(const QString& file, const QString& params, quint32* error)
{
    const bool ok = ShellExec(file, params, TSpawnEvent(), nullptr, false);
    *error = ok ? 0 : Platform::GetLastError();
    return ok;
}

} // namespace Korvex::Updater
