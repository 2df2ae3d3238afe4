// SPDX-License-Identifier: MIT
#include "Common.h"

#include "Korvex.FormPos.h"

Korvex::TRegistryIniFile& INI()
{
    return Korvex::DefaultINI();
}

void CommonFormCreate(QWidget* form)
{
    Korvex::LoadWindowPos(&INI(), form, QString());
}

void CommonFormDestroy(QWidget* form)
{
    Korvex::SaveWindowPos(&INI(), form, QString());
}
