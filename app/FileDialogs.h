// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Quorrel {

// The save dialog's filter list: the formats this build writes, in the registry's order, PNG first.
const QStringList& SavePictureFilters();
// "All pictures (…)" with every extension a reader knows, then "All files (*)".
QStringList OpenPictureFilters();

// The open and save dialogs (named "OpenDialog" and "SaveDialog"); the chosen path, or empty
// when the user cancels.
QString ExecuteOpenDialog(QWidget* parent, const QString& folder, const QString& fileName);
QString ExecuteSaveDialog(QWidget* parent, const QString& folder, const QString& fileName);

} // namespace Quorrel
