// SPDX-License-Identifier: MIT
// A popup menu shown modally at a point that returns the chosen item instead of firing
// click events.
#pragma once

#include "Korvex.Helpers.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace Korvex {

class TModalPopupMenu;

// The three classes answer the general object operations (IsKindOf, IsClass, Lock, TryLock,
// Unlock) as their own, and each has its Clone.
class TModalMenuItem : public TObjectOperations<TModalMenuItem>
{
public:
    // A detached item; TModalPopupMenu::Add makes the items of a menu.
    TModalMenuItem(bool enabled, const QString& caption);
    // An item appended to pop and owned by it.
    static TModalMenuItem* Create(TModalPopupMenu& pop, bool enabled, const QString& caption);

    // A detached copy: no menu, number 0, the same caption and tag.
    std::unique_ptr<TModalMenuItem> Clone() const;

    TModalPopupMenu* Menu() const { return m_menu; }
    // The item's number from 1, also its command identifier; 0 for a detached copy.
    quint32 Index() const { return m_index; }
    bool Enabled() const { return m_enabled; }

    qint32 vTag = 0;
    QString vHint;

    const QString& vCaption() const { return m_caption; }

private:
    friend class TModalPopupMenu;
    friend qint32 GetTag(const TModalMenuItem*);
    friend void SetTag(TModalMenuItem*, qint32);
    friend QString GetCaption(const TModalMenuItem*);
    friend void SetCaption(TModalMenuItem*, const QString&);

    TModalPopupMenu* m_menu = nullptr;
    quint32 m_index = 0;
    bool m_enabled = true;
    QString m_caption;
};

// Tag and caption of an item, where an absent item reads 0 or empty text and ignores writes.
qint32 GetTag(const TModalMenuItem* item);
void SetTag(TModalMenuItem* item, qint32 value);
QString GetCaption(const TModalMenuItem* item);
// Stores the caption and replaces the item's entry in its menu by a text entry.
void SetCaption(TModalMenuItem* item, const QString& value);

class TPopEnumerator : public TObjectOperations<TPopEnumerator>
{
public:
    explicit TPopEnumerator(const TModalPopupMenu* parent)
        : Parent(parent)
    {
    }
    // An enumerator over the same menu at the same place.
    std::unique_ptr<TPopEnumerator> Clone() const { return std::make_unique<TPopEnumerator>(*this); }
    bool MoveNext();
    TModalMenuItem* GetCurrent() const;

    const TModalPopupMenu* Parent;
    qint32 IDX = 0;
};

class TModalPopupMenu : public TObjectOperations<TModalPopupMenu>
{
public:
    TModalPopupMenu();
    // A menu with a copy of each entry of mi, in order.
    explicit TModalPopupMenu(const QMenu& mi);
    ~TModalPopupMenu();
    TModalPopupMenu(const TModalPopupMenu&) = delete;
    TModalPopupMenu& operator=(const TModalPopupMenu&) = delete;

    // A menu of its own with a copy of each item (caption, enabled state, tag, hint), in order.
    std::unique_ptr<TModalPopupMenu> Clone() const;

    // A new item; the caption "-" makes a separator.
    TModalMenuItem* Add(const QString& caption, bool enabled = true);
    // An item with the caption, enabled state and tag (the "Tag" property) of mi.
    TModalMenuItem* Add(const QAction& mi);

    quint32 Count() const { return quint32(MenuItems.size()); }
    quint32 HIGH() const { return Count(); }
    bool ValidIndex(quint32 index) const { return index >= 1 && index <= Count(); }
    TModalMenuItem* GetItem(quint32 index) const;
    TPopEnumerator GetEnumerator() const { return TPopEnumerator(this); }

    // Shows the menu at the pointer, moved 4 pixels left and up; the chosen item, or null
    // when the menu was dismissed.
    TModalMenuItem* Execute();
    TModalMenuItem* Execute(QPoint p) { return Execute(p.x(), p.y()); }
    TModalMenuItem* Execute(int x, int y);

    QMenu* Handle() const { return m_handle.get(); }

    // Range-for over the items, 1 to Count.
    class iterator
    {
    public:
        iterator(const TModalPopupMenu* menu, quint32 index)
            : m_menu(menu)
            , m_index(index)
        {
        }
        TModalMenuItem* operator*() const { return m_menu->GetItem(m_index); }
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_index != other.m_index; }

    private:
        const TModalPopupMenu* m_menu;
        quint32 m_index;
    };
    iterator begin() const { return iterator(this, 1); }
    iterator end() const { return iterator(this, Count() + 1); }

private:
    friend class TModalMenuItem;
    friend void SetCaption(TModalMenuItem*, const QString&);
    void append(std::unique_ptr<TModalMenuItem> item);

    std::unique_ptr<QMenu> m_handle;
    std::vector<std::unique_ptr<TModalMenuItem>> MenuItems;
};

} // namespace Korvex
