// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Quorrel {

// Where Save writes without asking, and what Save as proposes.
struct SaveProposal
{
    QString folder; // with its trailing separator
    QString fileName; // the proposed name, extension PNG
    // Saving here without a dialog would replace the opened picture: ask instead.
    bool replacesOpenedPicture = false;

    QString path() const;
};

// saveName: the document's save name (the opened picture, or the last file written);
// saveFolder: the stored save folder as read back (an existing folder, saveName's own when
// none is stored); finalName: the stored name of the last save ("Final.PNG" by default);
// openedPicture: the file the picture came from. Next to the save name the proposal is
// finalName, so that the picture itself is not overwritten; elsewhere it is the save name's
// own file name. The extension becomes PNG.
SaveProposal ProposeSave(const QString& saveName, const QString& saveFolder, const QString& finalName,
    const QString& openedPicture);

} // namespace Quorrel
