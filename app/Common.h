// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.IniFiles.h"

// The program's settings store.
Korvex::TRegistryIniFile& INI();

class QWidget;

// A window's place is restored at its creation and stored at its destruction, per screen
// configuration.
void CommonFormCreate(QWidget* form);
void CommonFormDestroy(QWidget* form);
