// SPDX-License-Identifier: MIT
#include "Korvex.Keyboard.h"

#include "Korvex.Types.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

namespace Korvex {

namespace {

std::unique_ptr<TAppEvents> AppEvents;

bool isKeypadEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Enter && (e->modifiers() & Qt::KeypadModifier);
}

void install()
{
    if (!AppEvents)
        AppEvents = std::make_unique<TAppEvents>();
    QCoreApplication::instance()->installEventFilter(AppEvents.get());
}

} // namespace

bool TAppEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (RemapEnterKey != 0)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!isKeypadEnter(key))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed for the receiver, so that no short-cut bound to Enter fires from it.
        event->accept();
        return true;
    }
    QKeyEvent recoded(QEvent::KeyPress, RemappedEnterKey, key->modifiers(), key->nativeScanCode(),
        RemappedEnterKey, key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(watched, &recoded);
    return true;
}

void InitKeyboard()
{
    if (QCoreApplication::instance())
        install();
    else
        qAddPreRoutine(&install);
}

TAppEvents* KeyboardFilter()
{
    return AppEvents.get();
}

} // namespace Korvex
