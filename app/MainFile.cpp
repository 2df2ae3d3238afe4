// SPDX-License-Identifier: MIT
// The document state (save name, edited) and the commands on files and on the result.
#include "Main.h"

#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"

#include <QAction>
#include <QFileInfo>

bool TMainForm::Edited() const
{
    return SaveAsItem->isEnabled();
}

void TMainForm::SetEdited(bool value)
{
    SaveAsItem->setEnabled(value);
    SaveItem->setEnabled(value && !SaveName().trimmed().isEmpty());
}

QString TMainForm::SaveName() const
{
    return Master->HelpKeyword();
}

void TMainForm::SetSaveName(const QString& value)
{
    Master->SetHelpKeyword(value);
    SetEdited(false);
    if (value.trimmed().isEmpty())
        setWindowTitle(StdCaption);
    else
        setWindowTitle(StdCaption + QStringLiteral(" - ") + QFileInfo(value).fileName());
}

void TMainForm::LoadFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return;
    Korvex::Load(*Master, fileName);
    SetSaveName(fileName);
}

void TMainForm::OpenFileItemClick() { }

void TMainForm::SaveAsItemClick(QObject*) { }

void TMainForm::SaveItemClick() { }

void TMainForm::ExitItemClick()
{
    close();
}

void TMainForm::CopyImageToClipboard(QObject*) { }

void TMainForm::CommitItemClick()
{
    Master->Assign(Final->IEBitmap());
    Master->Deselect();
}
