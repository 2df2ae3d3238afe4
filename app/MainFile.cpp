// SPDX-License-Identifier: MIT
// The document state (save name, edited) and the commands on files and on the result.
#include "Main.h"

#include "Common.h"
#include "FileDialogs.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.IniFiles.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.Funcs.h"
#include "Korvex.VCL.Helpers.h"
#include "Menus.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace Korvex;

namespace {

const QString kConfig = QStringLiteral("CONFIG");
const QString kMasterFile = QStringLiteral("MasterFile");
const QString kSaveDir = QStringLiteral("SaveDir");
const QString kFinalName = QStringLiteral("FinalName");
const QString kDefaultFinalName = QStringLiteral("Final.PNG");

// 300 dots per inch in dots per metre, the unit of PNG's resolution chunk.
constexpr int k300DpiInDotsPerMetre = 11811;


} // namespace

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
        setWindowTitle(StdCaption + QStringLiteral(" - ") + TPathStrHelper::NameOnly(value));
}

void TMainForm::OpenFileItemClick()
{
    QString name = INI().ReadString(kConfig, kMasterFile, QString());
    const DirStr folder
        = ExistingDir(name.trimmed().isEmpty() ? XPATH() : TPathStrHelper::PathOnly(name), XPATH());
    const QString proposal = FileExists(TPathStrHelper::WindowsName(name)) ? TPathStrHelper::NameOnly(name)
                                                                           : QStringLiteral("*.PNG");
    name = Quorrel::ExecuteOpenDialog(this, folder, proposal);
    if (name.isEmpty())
        return;
    // The hourglass while a big picture is read or written (a 24-megapixel PNG takes seconds).
    const TPointerGuard wait;
    Korvex::Load(*Master, name, false);
    INI().WriteString(kConfig, kMasterFile, name);
    SetSaveName(name);
}

void TMainForm::LoadFile(const QString& fileName)
{
    if (!TExtStrHelper::IsImageType(TNameStrHelper::Extension(TPathStrHelper::NameOnly(fileName))))
        return;
    Korvex::Load(*Master, fileName, false);
    SetSaveName(fileName);
    Master->Deselect();
    TImageEnViewHelper::Clear(*Selection, clNone);
    TImageEnViewHelper::Clear(*Final, clNone);
}

void TMainForm::SaveAsItemClick(QObject* sender)
{
    QString name = SaveName();
    const DirStr folder = TIniHelper::ReadDirectory(INI(), kConfig, kSaveDir, TPathStrHelper::PathOnly(name));
    // Next to the opened picture the proposal is "Final.PNG", so that the picture itself is
    // not overwritten; in another folder it is the picture's own name.
    if (TDirStrHelper::SameAs(folder, TPathStrHelper::PathOnly(name)))
        name = INI().ReadString(kConfig, kFinalName, kDefaultFinalName);
    else
        name = TPathStrHelper::NameOnly(name);
    const NameStr proposal
        = TNameStrHelper::NewExtension(TPathStrHelper::NameOnly(name), QStringLiteral("PNG"));

    QString path;
    if (sender) {
        path = Quorrel::ExecuteSaveDialog(this, TDirStrHelper::NoBackslash(folder), proposal);
        if (path.isEmpty())
            return;
    } else {
        path = TDirStrHelper::AppendFile(folder, proposal);
    }
    SetSaveName(path);
    try {
        Save();
    } catch (...) {
        // The work is not saved: it stays edited, so leaving still asks.
        SetEdited(true);
        throw;
    }
    INI().WriteString(kConfig, kFinalName, TPathStrHelper::NameOnly(path));
    TIniHelper::WriteDirectory(INI(), kConfig, kSaveDir, TPathStrHelper::PathOnly(path));
}

void TMainForm::SaveItemClick()
{
    if (SaveName().trimmed().isEmpty())
        TMenuItemHelper::PerformClick(SaveAsItem, SaveAsItem);
    else
        TMenuItemHelper::PerformClick(SaveAsItem, nullptr);
}

bool TMainForm::Save()
{
    // The hourglass while a big picture is read or written (a 24-megapixel PNG takes seconds).
    const TPointerGuard wait;
    TIEBitMapHelper::SaveToFile(Final->IEBitmap(), SaveName());
    return true;
}

bool TMainForm::SavedIfEdited()
{
    if (Edited() && ConfirmDefYes(QStringLiteral("Save your edits?")))
        Save();
    return true;
}

void TMainForm::ExitItemClick()
{
    if (SavedIfEdited())
        close();
}

void TMainForm::CopyImageToClipboard(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    QMenu* menu = item ? TMenuItemHelper::PopupMenu(item) : nullptr;
    auto* view = qobject_cast<Korvex::TImageEnView*>(menu ? Platform::PopupComponent(menu) : nullptr);
    if (!view || view->IEBitmap().IsEmpty())
        return;
    QImage image = view->IEBitmap().Image();
    image.setDotsPerMeterX(k300DpiInDotsPerMetre);
    image.setDotsPerMeterY(k300DpiInDotsPerMetre);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void TMainForm::CommitItemClick()
{
    Master->Assign(Final->IEBitmap());
    Master->Deselect();
}
