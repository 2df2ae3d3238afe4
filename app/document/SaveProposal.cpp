// SPDX-License-Identifier: MIT
#include "SaveProposal.h"

#include "Korvex.FileHelpers.h"

namespace Quorrel {

using namespace Korvex;

QString SaveProposal::path() const
{
    return TDirStrHelper::AppendFile(folder, fileName);
}

SaveProposal ProposeSave(const QString& saveName, const QString& saveFolder, const QString& finalName,
    const QString& openedPicture)
{
    SaveProposal proposal;
    proposal.folder = TDirStrHelper::Backslash(saveFolder);
    const QString name
        = TDirStrHelper::SameAs(proposal.folder, TPathStrHelper::PathOnly(saveName)) ? finalName : saveName;
    proposal.fileName = TNameStrHelper::NewExtension(TPathStrHelper::NameOnly(name), QStringLiteral("PNG"));
    proposal.replacesOpenedPicture
        = !openedPicture.isEmpty() && TPathStrHelper::SameAs(proposal.path(), openedPicture);
    return proposal;
}

} // namespace Quorrel
