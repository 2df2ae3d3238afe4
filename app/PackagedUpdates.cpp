// SPDX-License-Identifier: MIT
#include "PackagedUpdates.h"

#include <QAction>

namespace Quorrel {

bool PackageManagerUpdates()
{
    return QUORREL_PACKAGED != 0;
}

QString PackageManagerUpdateText()
{
    return QStringLiteral("This Quorrel was installed by the system's package manager, which also "
                          "updates it: use your software updater (or \"sudo apt upgrade\").");
}

void LeaveUpdatesToPackageManager(QAction& autoUpdate)
{
    if (!PackageManagerUpdates())
        return;
    autoUpdate.setChecked(false);
    autoUpdate.setEnabled(false);
    autoUpdate.setText(QStringLiteral("Auto-Update (by the package manager)"));
    autoUpdate.setStatusTip(PackageManagerUpdateText());
}

} // namespace Quorrel
