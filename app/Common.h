// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.IniFiles.h"

// The program's settings store.
Korvex::TRegistryIniFile& INI();
