// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QAction;

namespace Quorrel {

// Whether this build was made for a distribution's package (-DQUORREL_PACKAGED=ON): then the
// system's package manager installs and updates the program, which never replaces itself.
bool PackageManagerUpdates();

// What "Check for Update" says in such a build, instead of asking a server.
QString PackageManagerUpdateText();

// In such a build the "Auto-Update" item stays off and disabled and says who updates, so that
// no check starts with the window; the stored setting is left as it is. Nothing otherwise.
void LeaveUpdatesToPackageManager(QAction& autoUpdate);

} // namespace Quorrel
