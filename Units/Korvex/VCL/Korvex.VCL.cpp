// SPDX-License-Identifier: MIT
#include "Korvex.VCL.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QVariant>

namespace Korvex {

namespace {

const QString Separator = QStringLiteral("-");

// The item's number rides on its entry, as the command identifier does in a native menu.
constexpr char kCommand[] = "korvexCommand";

} // namespace

TModalMenuItem::TModalMenuItem(bool enabled, const QString& caption)
    : m_enabled(enabled)
    , m_caption(caption)
{
}

TModalMenuItem* TModalMenuItem::Create(TModalPopupMenu& pop, bool enabled, const QString& caption)
{
    return pop.Add(caption, enabled);
}

std::unique_ptr<TModalMenuItem> TModalMenuItem::Clone() const
{
    auto copy = std::make_unique<TModalMenuItem>(m_enabled, m_caption);
    copy->vTag = vTag;
    copy->vHint = vHint;
    return copy;
}

qint32 GetTag(const TModalMenuItem* item)
{
    return item ? item->vTag : 0;
}

void SetTag(TModalMenuItem* item, qint32 value)
{
    if (item)
        item->vTag = value;
}

QString GetCaption(const TModalMenuItem* item)
{
    return item ? item->m_caption : QString();
}

void SetCaption(TModalMenuItem* item, const QString& value)
{
    if (!item)
        return;
    item->m_caption = value;
    if (!item->m_menu)
        return;
    const QList<QAction*> entries = item->m_menu->m_handle->actions();
    const qsizetype position = qsizetype(item->m_index) - 1;
    if (position < 0 || position >= entries.size())
        return;
    QAction* entry = entries[position];
    entry->setSeparator(false);
    entry->setText(value);
    entry->setProperty(kCommand, item->m_index);
}

bool TPopEnumerator::MoveNext()
{
    ++IDX;
    return IDX >= 1 && quint32(IDX) <= Parent->Count();
}

TModalMenuItem* TPopEnumerator::GetCurrent() const
{
    return IDX < 1 ? nullptr : Parent->GetItem(quint32(IDX));
}

TModalPopupMenu::TModalPopupMenu()
    : m_handle(std::make_unique<QMenu>())
{
}

TModalPopupMenu::TModalPopupMenu(const QMenu& mi)
    : TModalPopupMenu()
{
    for (const QAction* action : mi.actions())
        Add(*action);
}

TModalPopupMenu::~TModalPopupMenu() = default;

std::unique_ptr<TModalPopupMenu> TModalPopupMenu::Clone() const
{
    auto copy = std::make_unique<TModalPopupMenu>();
    for (const auto& item : MenuItems)
        copy->append(item->Clone());
    return copy;
}

void TModalPopupMenu::append(std::unique_ptr<TModalMenuItem> item)
{
    item->m_menu = this;
    item->m_index = quint32(MenuItems.size() + 1);
    QAction* entry = m_handle->addAction(item->m_caption);
    entry->setProperty(kCommand, item->m_index);
    if (item->m_caption == Separator)
        entry->setSeparator(true);
    else
        entry->setEnabled(item->m_enabled);
    MenuItems.push_back(std::move(item));
}

TModalMenuItem* TModalPopupMenu::Add(const QString& caption, bool enabled)
{
    auto item = std::make_unique<TModalMenuItem>(enabled, caption);
    TModalMenuItem* result = item.get();
    append(std::move(item));
    return result;
}

TModalMenuItem* TModalPopupMenu::Add(const QAction& mi)
{
    TModalMenuItem* item = Add(mi.isSeparator() ? Separator : mi.text(), mi.isEnabled());
    item->vTag = mi.property("Tag").toInt();
    return item;
}

TModalMenuItem* TModalPopupMenu::GetItem(quint32 index) const
{
    return ValidIndex(index) ? MenuItems[index - 1].get() : nullptr;
}

TModalMenuItem* TModalPopupMenu::Execute()
{
    const QPoint p = QCursor::pos() - QPoint(4, 4);
    return Execute(p.x(), p.y());
}

TModalMenuItem* TModalPopupMenu::Execute(int x, int y)
{
    // The menu is shown modally and only reports the choice: no entry's triggered signal is
    // connected to anything.
    const QAction* chosen = m_handle->exec(QPoint(x, y));
    if (!chosen)
        return nullptr;
    return GetItem(chosen->property(kCommand).toUInt());
}

} // namespace Korvex
