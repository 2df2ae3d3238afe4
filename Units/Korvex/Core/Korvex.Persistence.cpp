// SPDX-License-Identifier: MIT
#include "Korvex.Persistence.h"

#include "Korvex.IniFiles.h"

namespace Korvex {

QString ReadRegistry(
    const TRegistryIniFile& ini, const QString& section, const QString& item, const QString& defaultValue)
{
    return ini.ReadString(section, item, defaultValue);
}

void WriteRegistry(TRegistryIniFile& ini, const QString& section, const QString& item, const QString& value)
{
    ini.WriteString(section, item, value);
}

} // namespace Korvex
