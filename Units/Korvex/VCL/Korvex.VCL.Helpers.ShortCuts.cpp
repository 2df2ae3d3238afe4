// SPDX-License-Identifier: MIT
// The per-form short-cut registry, its pruning when the application is idle, and the click
// helpers of menu items.
#include "Korvex.VCL.Helpers.h"
#include "Exceptions.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <map>

namespace Korvex {

namespace {

// A form's registered actions; the actions are its children and go with it.
class TActionList : public QObject
{
public:
    QList<QAction*> actions() const { return findChildren<QAction*>(Qt::FindDirectChildrenOnly); }
};

struct TFormEntry
{
    QPointer<QWidget> form;
    // A child of the form: it goes with the form, and ClearHotKeys frees it earlier.
    QPointer<TActionList> list;
};

// The registry: one entry per form and its action list.
using TFormActionList = std::map<const QWidget*, TFormEntry>;
std::unique_ptr<TFormActionList> FormActionList;

// Key-down handlers of forms, held by a child object of each form. The class has no
// meta-object of its own, so findChild<TKeyDownHandler*> would take any child: the holder is
// found by its name and its type checked.
class TKeyDownHandler : public QObject
{
public:
    TKeyDownHandler() { setObjectName(QStringLiteral("korvexKeyDownHandler")); }
    TKeyEvent handler;
};

TKeyDownHandler* holderOf(const QWidget* form)
{
    if (!form)
        return nullptr;
    return dynamic_cast<TKeyDownHandler*>(
        form->findChild<QObject*>(QStringLiteral("korvexKeyDownHandler"), Qt::FindDirectChildrenOnly));
}

TKeyEvent keyDownOf(const QWidget* form)
{
    const TKeyDownHandler* holder = holderOf(form);
    return holder ? holder->handler : TKeyEvent();
}

// Prunes the registry whenever the application becomes idle.
class TAppEvents : public QObject
{
public:
    TAppEvents()
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TAppEvents::idle);
    }
    void idle()
    {
        if (!FormActionList)
            return;
        const QWidgetList forms = QApplication::topLevelWidgets();
        for (auto it = FormActionList->begin(); it != FormActionList->end();) {
            if (!it->second.form || !forms.contains(it->second.form.data()))
                it = FormActionList->erase(it);
            else
                ++it;
        }
    }
};
std::unique_ptr<TAppEvents> AppEvents;

// Form library key codes of the keys that have a fixed Qt counterpart.
int qtKeyOf(quint16 key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key >= 0x70 && key <= 0x87)
        return Qt::Key_F1 + (key - 0x70);
    switch (key) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

// The registry's own handler: the short-cut arrives at the active form as a key press.
void deliverAsKey(QAction* action)
{
    if (!FormActionList)
        return;
    const QWidget* active = QApplication::activeWindow();
    for (const auto& [key, entry] : *FormActionList) {
        if (!entry.form || entry.form != active)
            continue;
        for (QAction* registered : entry.list->actions()) {
            if (registered != action)
                continue;
            quint16 code = 0;
            Qt::KeyboardModifiers shift;
            TFormHelper::ShortCutToKey(quint16(action->property("ShortCut").toUInt()), code, shift);
            if (const TKeyEvent onKeyDown = keyDownOf(entry.form))
                onKeyDown(action, code, shift);
            if (code == 0)
                return;
        }
    }
}

} // namespace

namespace TFormHelper {

quint16 ShortCut(quint16 key, Qt::KeyboardModifiers shift)
{
    quint16 code = key > 255 ? 0 : key;
    if (shift & Qt::ShiftModifier)
        code |= 0x2000;
    if (shift & Qt::ControlModifier)
        code |= 0x4000;
    if (shift & Qt::AltModifier)
        code |= 0x8000;
    return code;
}

void ShortCutToKey(quint16 shortCut, quint16& key, Qt::KeyboardModifiers& shift)
{
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & 0x2000)
        shift |= Qt::ShiftModifier;
    if (shortCut & 0x4000)
        shift |= Qt::ControlModifier;
    if (shortCut & 0x8000)
        shift |= Qt::AltModifier;
}

void SetOnKeyDown(QWidget* form, TKeyEvent handler)
{
    if (!form)
        return;
    TKeyDownHandler* holder = holderOf(form);
    if (!holder) {
        holder = new TKeyDownHandler(); // owned by the form from the next line on
        holder->setParent(form);
    }
    holder->handler = std::move(handler);
}

QAction* RegisterShortCut(QWidget* form, quint16 shortCut, TNotifyEvent onExec)
{
    if (!onExec && !keyDownOf(form))
        throw Platform::EAssertionFailed(QStringLiteral(
            "Cannot register HotKey when OnKeyDown isn't assigned (Korvex.VCL.Helpers, line %1)")
                                             .arg(__LINE__));
    if (!FormActionList)
        FormActionList = std::make_unique<TFormActionList>();
    TFormEntry& entry = (*FormActionList)[form];
    if (!entry.form || !entry.list) {
        entry.form = form;
        entry.list = new TActionList(); // owned by the form from the next line on
        entry.list->setParent(form);
    }
    auto* action = new QAction(entry.list.data()); // owned by the form's action list
    action->setProperty("ShortCut", shortCut);
    quint16 key = 0;
    Qt::KeyboardModifiers shift;
    ShortCutToKey(shortCut, key, shift);
    if (const int qtKey = qtKeyOf(key))
        action->setShortcut(QKeySequence(QKeyCombination(shift, Qt::Key(qtKey))));
    action->setShortcutContext(Qt::WindowShortcut);
    if (onExec)
        QObject::connect(action, &QAction::triggered, action, [action, onExec] { onExec(action); });
    else
        QObject::connect(action, &QAction::triggered, action, [action] { deliverAsKey(action); });
    form->addAction(action);
    if (!AppEvents)
        AppEvents = std::make_unique<TAppEvents>();
    return action;
}

QAction* RegisterHotKey(QWidget* form, quint16 key, Qt::KeyboardModifiers shift, TNotifyEvent onExec)
{
    return RegisterShortCut(form, ShortCut(key, shift), std::move(onExec));
}

QAction* RegisterHotKey(QWidget* form, QChar c, Qt::KeyboardModifiers shift, TNotifyEvent onExec)
{
    const char16_t u = c.unicode();
    if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
        return nullptr;
    return RegisterHotKey(form, quint16(c.toUpper().unicode()), shift, std::move(onExec));
}

QList<QAction*> RegisterHotKeys(
    QWidget* form, const QString& keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec)
{
    QList<QAction*> result;
    for (const QChar c : keys)
        if (QAction* action = RegisterHotKey(form, c, shift, onExec))
            result << action;
    return result;
}

QList<QAction*> RegisterHotKeys(
    QWidget* form, const std::vector<quint32>& keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec)
{
    QList<QAction*> result;
    for (const quint32 key : keys) {
        if (key > 65535)
            throw Platform::ERangeError(QStringLiteral("Range check error"));
        result << RegisterHotKey(form, quint16(key), shift, onExec);
    }
    return result;
}

void ClearHotKeys(QWidget* form)
{
    if (!FormActionList)
        return;
    const auto found = FormActionList->find(form);
    if (found == FormActionList->end())
        return;
    // Freeing the list frees its actions, which leave the form's action list themselves.
    const std::unique_ptr<TActionList> freed(found->second.list.data());
    FormActionList->erase(found);
}

QList<QAction*> HotKeys(const QWidget* form)
{
    if (!FormActionList)
        return {};
    const auto found = FormActionList->find(form);
    return found == FormActionList->end() || !found->second.list ? QList<QAction*>()
                                                                 : found->second.list->actions();
}

int RegisteredForms()
{
    return FormActionList ? int(FormActionList->size()) : 0;
}

} // namespace TFormHelper

namespace TMenuItemHelper {

namespace {
// Found by name and type checked, as the key-down holder above.
class TClickHandler : public QObject
{
public:
    TClickHandler() { setObjectName(QStringLiteral("korvexClickHandler")); }
    TNotifyEvent handler;
};
TClickHandler* clickHandlerOf(const QAction* item)
{
    return item ? dynamic_cast<TClickHandler*>(
               item->findChild<QObject*>(QStringLiteral("korvexClickHandler"), Qt::FindDirectChildrenOnly))
                : nullptr;
}
} // namespace

void SetOnClick(QAction* item, TNotifyEvent handler)
{
    if (!item)
        return;
    TClickHandler* holder = clickHandlerOf(item);
    if (!holder) {
        holder = new TClickHandler(); // owned by the item from the next line on
        holder->setParent(item);
        QObject::connect(item, &QAction::triggered, holder, [item, holder] {
            if (holder->handler)
                holder->handler(item);
        });
    }
    holder->handler = std::move(handler);
}

bool HasOnClick(const QAction* item)
{
    const TClickHandler* holder = clickHandlerOf(item);
    return holder && holder->handler;
}

void PerformClick(QAction* item, QObject* sender)
{
    if (!item || !item->isVisible() || !item->isEnabled() || !HasOnClick(item))
        return;
    // A copy, so that a handler that replaces itself runs to its end.
    const TNotifyEvent handler = clickHandlerOf(item)->handler;
    handler(sender);
}

QMenu* PopupMenu(const QAction* item)
{
    if (!item)
        return nullptr;
    for (QObject* owner : item->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(owner);
        if (!menu)
            continue;
        // A popup menu hangs in no menu bar and in no other menu.
        bool attached = false;
        for (QObject* holder : menu->menuAction()->associatedObjects())
            if (qobject_cast<QMenuBar*>(holder) || qobject_cast<QMenu*>(holder))
                attached = true;
        if (!attached)
            return menu;
    }
    return nullptr;
}

} // namespace TMenuItemHelper

} // namespace Korvex
