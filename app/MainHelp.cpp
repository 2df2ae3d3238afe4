// SPDX-License-Identifier: MIT
// The Help menu.
#include "Main.h"

#include "Common.h"
#include "Korvex.About.h"
#include "Korvex.AutoUpdate.Notice.h"
#include "Korvex.AutoUpdate.Prompts.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.Prompts.h"
#include "PackagedUpdates.h"

#include <QAction>

namespace {

// The update history shown in the About box: lines joined by CR LF, none after the last.
const QString kUpdateHistory = QStringList{
    QStringLiteral("Update History:"),
    QStringLiteral("   v1.03   21 May 2024    CLI (file name)"),
    QStringLiteral("   v1.02   20 May 2024    \"Commit changes and continue\""),
    QStringLiteral("                          right-click menu on output"),
    QStringLiteral("                          Transfers output image to"),
    QStringLiteral("                          input and allows you to"),
    QStringLiteral("                          define another area to"),
    QStringLiteral("                          shrink/expand"),
    QStringLiteral("   v1.01   20 May 2024    \"Copy Bitmap to Clipboard\""),
    QStringLiteral("                          right-click menu on images"),
}.join(QStringLiteral("\r\n"));

} // namespace

QString TMainForm::UpdateHistory()
{
    return kUpdateHistory;
}

void TMainForm::AutoUpdateItemClick()
{
    Settings::SetAutoUpdate(AutoUpdateItem->isChecked());
}

void TMainForm::UpdateCheckItemClick()
{
    if (Quorrel::PackageManagerUpdates()) {
        Korvex::MsgDlg(Quorrel::PackageManagerUpdateText(), Korvex::mtInformation, { Korvex::mbOK }, 0);
        return;
    }
    Korvex::CheckUpdate(ProgramID, true, false, UpdateWindow());
}

void TMainForm::UpdateAtFirstActivation()
{
    // Right after an update that failed, the same offer again would only fail again.
    if (const QString notInstalled = Korvex::UpdateNotInstalledMessage(); !notInstalled.isEmpty())
        Korvex::MsgDlg(notInstalled, Korvex::mtWarning, { Korvex::mbOK }, 0);
    else if (AutoUpdate())
        Korvex::CheckUpdate(ProgramID, false, false, UpdateWindow());
}

Korvex::TUpdateWindow TMainForm::UpdateWindow()
{
    Korvex::TUpdateWindow window;
    // The installer replaces this program: unsaved work is asked about first (Cancel keeps
    // it and ends the update), then the window closes the normal way and keeps its settings.
    window.SaveEdits = [this] {
        const Quorrel::TOutcome asked = SavedIfEdited();
        return asked.kind == Quorrel::TOutcome::Done || asked.kind == Quorrel::TOutcome::Unchanged;
    };
    window.Close = [this] {
        m_editsAnswered = true;
        close();
    };
    return window;
}

void TMainForm::AutoUpdateLoggingItemClick(QAction* sender)
{
    // The menu has already toggled the check mark of this checkable item.
    Settings::SetAutoUpdateLog(sender->isChecked());
    Korvex::Logging = sender->isChecked() ? 1 : 0;
}

void TMainForm::AboutItemClick()
{
    Korvex::ShowAbout(kUpdateHistory);
}
