// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Korvex {

class TRegistryIniFile;

// Plain text values of a settings store.
QString ReadRegistry(
    const TRegistryIniFile& ini, const QString& section, const QString& item, const QString& defaultValue);
void WriteRegistry(TRegistryIniFile& ini, const QString& section, const QString& item, const QString& value);

} // namespace Korvex
