// SPDX-License-Identifier: MIT
#include "Common.h"

Korvex::TRegistryIniFile& INI()
{
    return Korvex::DefaultINI();
}
