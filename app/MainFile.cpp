// SPDX-License-Identifier: MIT
// The commands on files and on the result: open, save and save as, the question before work
// is lost, the clipboard and commit. Every one goes through the document.
#include "Main.h"

#include "CodecWrite.h"
#include "Common.h"
#include "FileDialogs.h"
#include "JobProgress.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.Helpers.h"
#include "Menus.h"
#include "PicturePaths.h"
#include "SaveProposal.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

using namespace Korvex;
using Quorrel::TOutcome;

namespace {

// 300 dots per inch in dots per metre, the unit of PNG's resolution chunk.
constexpr int k300DpiInDotsPerMetre = 11811;

} // namespace

bool TMainForm::Edited() const
{
    return Document->isEdited();
}

QString TMainForm::SaveName() const
{
    return Document->saveName();
}

TOutcome TMainForm::openPicture(const QString& fileName, bool rememberAsMaster)
{
    const TOutcome asked = SavedIfEdited();
    if (asked.kind != TOutcome::Done && asked.kind != TOutcome::Unchanged)
        return asked;
    Quorrel::DocumentJob* job = Document->startOpen(fileName);
    if (!job)
        return TOutcome::busy();
    const TOutcome outcome = Quorrel::RunWithProgress(this, job);
    if (outcome.succeeded() && rememberAsMaster)
        Settings::SetMasterFile(fileName);
    return outcome;
}

void TMainForm::OpenFileItemClick()
{
    const QString last = Settings::MasterFile();
    const DirStr folder
        = ExistingDir(last.trimmed().isEmpty() ? XPATH() : TPathStrHelper::PathOnly(last), XPATH());
    const QString proposal = FileExists(TPathStrHelper::WindowsName(last)) ? TPathStrHelper::NameOnly(last)
                                                                           : QStringLiteral("*.PNG");
    const QString chosen = Quorrel::AbsolutePicturePath(Quorrel::ExecuteOpenDialog(this, folder, proposal));
    if (chosen.isEmpty())
        return;
    openPicture(chosen, true);
}

void TMainForm::LoadFile(const QString& fileName)
{
    if (!TExtStrHelper::IsImageType(TNameStrHelper::Extension(TPathStrHelper::NameOnly(fileName))))
        return;
    // The forwarded line names the file from the second start's folder, made absolute there;
    // a relative name left over is taken against this instance's folder.
    openPicture(Quorrel::AbsolutePicturePath(fileName), false);
}

TOutcome TMainForm::SaveAsItemClick(QObject* sender)
{
    if (!Document->hasResult())
        return TOutcome::unchanged();
    const QString name = SaveName();
    const Quorrel::SaveProposal proposal = Quorrel::ProposeSave(name,
        Settings::SaveDir(TPathStrHelper::PathOnly(name)), Settings::FinalName(), Document->masterFile());
    QString path = proposal.path();
    // Without a dialog the opened picture is never replaced (the user is asked where to), nor
    // any other file this picture's work did not write: that only when the user says so.
    bool choose = sender || proposal.replacesOpenedPicture;
    if (!choose && replacesOthersFile(path)) {
        switch (MsgDlg(QStringLiteral("Replace %1?").arg(QFileInfo(path).fileName()), mtConfirmation,
            { mbYes, mbNo, mbCancel }, 0, mbNo)) {
        case mrYes:
            break;
        case mrNo:
            choose = true;
            break;
        default:
            return TOutcome::cancelled();
        }
    }
    if (choose) {
        path = Quorrel::AbsolutePicturePath(
            Quorrel::ExecuteSaveDialog(this, TDirStrHelper::NoBackslash(proposal.folder), proposal.fileName));
        if (path.isEmpty())
            return TOutcome::cancelled();
    }
    return Save(path);
}

bool TMainForm::replacesOthersFile(const QString& path) const
{
    // A folder in the way is not replaced at all: the save tells so.
    const QFileInfo target(path);
    return (target.exists() || target.isSymLink()) && !target.isDir() && !Document->wroteFile(path);
}

TOutcome TMainForm::SaveItemClick()
{
    return SaveName().trimmed().isEmpty() ? SaveAsItemClick(SaveAsItem) : SaveAsItemClick(nullptr);
}

TOutcome TMainForm::Save(const QString& fileName)
{
    Document->setSaveQuality(Settings::JpegQuality());
    Quorrel::DocumentJob* job = Document->startSave(fileName);
    if (!job)
        return Document->isBusy() ? TOutcome::busy() : TOutcome::failed(Document->lastError());
    const TOutcome outcome = Quorrel::RunWithProgress(this, job);
    if (outcome.succeeded()) {
        Settings::SetFinalName(TPathStrHelper::NameOnly(fileName));
        Settings::SetSaveDir(TPathStrHelper::PathOnly(fileName));
    }
    return outcome;
}

TOutcome TMainForm::SavedIfEdited()
{
    if (!Edited())
        return TOutcome::unchanged();
    switch (MsgDlg(QStringLiteral("Save your edits?"), mtConfirmation, { mbYes, mbNo, mbCancel }, 0, mbYes)) {
    case mrYes:
        // Exactly as Ctrl+S saves: the same proposal, never over the opened picture.
        return SaveItemClick();
    case mrNo:
        return TOutcome::unchanged();
    default:
        return TOutcome::cancelled();
    }
}

void TMainForm::ExitItemClick()
{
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
    // Every view shows the opened picture's values, so its profile describes them all.
    const QByteArray png = Platform::ClipboardPng(image, Document->masterInfo().icc);
    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void TMainForm::CommitItemClick()
{
    Document->commit();
}
