// Stands in for the form library's popup-menu bookkeeping.
// SPDX-License-Identifier: MIT
#include "Menus.h"

#include <QMenu>
#include <QVariant>

namespace Platform {

namespace {
constexpr char kPopupComponent[] = "korvexPopupComponent";
}

QObject* PopupComponent(const QMenu* menu)
{
    if (!menu)
        return nullptr;
    return menu->property(kPopupComponent).value<QObject*>();
}

void SetPopupComponent(QMenu* menu, QObject* component)
{
    if (menu)
        menu->setProperty(kPopupComponent, QVariant::fromValue(component));
}

} // namespace Platform
