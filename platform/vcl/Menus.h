// Stands in for the form library's popup-menu bookkeeping.
// SPDX-License-Identifier: MIT
#pragma once

class QMenu;
class QObject;

namespace Platform {

// The control a popup menu was last opened on, or nullptr.
QObject* PopupComponent(const QMenu* menu);
void SetPopupComponent(QMenu* menu, QObject* component);

} // namespace Platform
