// SPDX-License-Identifier: MIT
// The user-interface side of the debugging decision.
#include "Korvex.Debugging.Dialogs.h"

#include "Application.h"
#include "Forms.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.h"

namespace Korvex {

bool MainFormVisible()
{
    const auto* app = qobject_cast<Platform::TApplication*>(QCoreApplication::instance());
    return app && app->MainForm() && app->MainForm()->isVisible();
}

bool ConfirmBox(const QString& Question)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    const TModalResult r = MsgDlg(Question, mtConfirmation, TMsgDlgButtons { mbYes, mbNo }, 0);
    // mrNone: the box never showed.
    return r == mrYes || r == mrNone;
}

TDebugLevel DebugLevelMenu()
{
    TModalPopupMenu menu;
    for (int level = dlNone; level <= dlEverything; ++level)
        menu.Add(TDebugLevelHelper::ToString(TDebugLevel(level)))->vTag = level;
    const TModalMenuItem* chosen = menu.Execute();
    return chosen ? TDebugLevel(chosen->vTag) : dlNone;
}

void InitDebuggingUi()
{
    MainFormShown = &MainFormVisible;
    ConfirmQuestion = &ConfirmBox;
    ChooseDebugLevel = &DebugLevelMenu;
}

} // namespace Korvex
