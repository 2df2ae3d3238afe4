// SPDX-License-Identifier: MIT
// The Help menu.
#include "Main.h"

#include "Common.h"

#include <QAction>

void TMainForm::AutoUpdateItemClick()
{
    INI().WriteBool(QStringLiteral("CONFIG"), QStringLiteral("AutoUpdate"), AutoUpdateItem->isChecked());
}

void TMainForm::UpdateCheckItemClick() { }

void TMainForm::AutoUpdateLoggingItemClick(QAction* sender)
{
    // The item's check mark has already been toggled by the menu.
    INI().WriteBool(QStringLiteral("CONFIG"), QStringLiteral("AutoUpdateLog"), sender->isChecked());
}

void TMainForm::AboutItemClick() { }
