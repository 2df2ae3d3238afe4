// SPDX-License-Identifier: MIT
#include "Korvex.FormPos.h"

#include "Korvex.IniFiles.h"
#include "Korvex.Persistence.h"
#include "Application.h"
#include "Forms.h"
#include "DebugOutput.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Korvex {

int ForceScreenWidth = 0;
int ForceScreenHeight = 0;

namespace {

int device(double logical, qreal ratio)
{
    return int(std::lround(logical * ratio));
}

// A monitor's area in device pixels: it keeps its place on the desktop and its own size
// times its pixel ratio.
QRect deviceArea(const QScreen* screen)
{
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return QRect(g.x(), g.y(), device(g.width(), ratio), device(g.height(), ratio));
}

QRect virtualDesktop()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop |= deviceArea(screen);
    return desktop;
}

const QScreen* screenAt(QPoint devicePoint)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (deviceArea(screen).contains(devicePoint))
            return screen;
    return nullptr;
}

// A point of a window in logical desktop coordinates, in device pixels of the monitor it lies on.
QPoint toDevice(QPoint logical, const QScreen* screen)
{
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return QPoint(g.x() + device(logical.x() - g.x(), ratio), g.y() + device(logical.y() - g.y(), ratio));
}

int number(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Wayland lets no program place its windows (the compositor does) nor learn where they are: a
// window's place there is a guess, so only its size and state are kept.
bool windowsArePlaced()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The monitor and corner part of a stored place ("2:100,50" of "2:100,50,800,600,MAX"), "0,0"
// when there is none.
QString storedCorner(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char(','));
    return parts.size() >= 4 ? parts[0] + QLatin1Char(',') + parts[1] : QStringLiteral("0,0");
}

bool isMainWindow(const QWidget* form)
{
    const QWidget* mainForm = Platform::Application ? Platform::Application->MainForm() : nullptr;
    return mainForm && mainForm->objectName() == form->objectName();
}

// The screen whose available area holds the rectangle's centre, else the one nearest to it.
const QScreen* screenFor(const QRect& logical)
{
    const QPoint centre = logical.center();
    const QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        if (area.contains(centre))
            return screen;
        const QPoint held(std::clamp(centre.x(), area.left(), area.right()), std::clamp(centre.y(), area.top(), area.bottom()));
        const QPoint away = centre - held;
        const qint64 distance = qint64(away.x()) * away.x() + qint64(away.y()) * away.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

// How far a frame may reach past its screen's edges (other than the top), as a share of its
// size and at most the room it leaves: a window dragged a little past an edge keeps its place.
constexpr int kOverhangShare = 16;

// Moves and shrinks a window so that its frame lies within a screen's available area, its
// title bar on it: a place stored on another desktop or at another scale factor, or a design
// size larger than the screen, never leaves it out of reach. Its minimum size gives way to
// the screen's where that is smaller. Without `place` the window is moved only when it has to
// be, so that one the window manager places stays where it puts it.
void keepOnScreen(QWidget* form, QPoint corner, QSize size, bool place)
{
    const QScreen* screen = screenFor(QRect(corner, size));
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame, once the window has one; before its first show it is unknown.
    const QSize frame = form->frameGeometry().size() - form->geometry().size();
    const QSize room = area.size() - frame;
    if (form->minimumWidth() > room.width() || form->minimumHeight() > room.height())
        form->setMinimumSize(form->minimumSize().boundedTo(room));
    size = size.boundedTo(room).expandedTo(form->minimumSize());
    const int width = size.width() + frame.width();
    const int height = size.height() + frame.height();
    // Never more than the room the window leaves: one as large as the screen stays on it.
    const int overX = std::min(width / kOverhangShare, area.width() - width);
    const int overY = std::min(height / kOverhangShare, area.height() - height);
    corner.setX(std::max(area.left() - overX, std::min(corner.x(), area.left() + area.width() - width + overX)));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.top() + area.height() - height + overY)));
    // Where the compositor places windows, only the size is held.
    if (windowsArePlaced() && (place || corner != form->pos()))
        form->move(corner);
    form->resize(size);
}

} // namespace

int ScreenWidth()
{
    return ForceScreenWidth > 0 ? ForceScreenWidth : virtualDesktop().width();
}

int ScreenHeight()
{
    return ForceScreenHeight > 0 ? ForceScreenHeight : virtualDesktop().height();
}

QString CoordStr(int value)
{
    return QString::number(value);
}

QString ScreenSizeStr()
{
    return CoordStr(ScreenWidth()) + QLatin1Char('x') + CoordStr(ScreenHeight());
}

QString ScreenConfigSection()
{
    return QStringLiteral("CONFIG.") + ScreenSizeStr();
}

QString WindowPosStr(const Platform::TRect& rect, const QScreen* monitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        monitor = nullptr;
    else if (!monitor)
        monitor = screenAt(QPoint(rect.Left + rect.Width() / 2, rect.Top + rect.Height() / 2));
    if (!monitor)
        return QStringLiteral("%1,%2,%3,%4")
            .arg(rect.Left)
            .arg(rect.Top)
            .arg(rect.Width())
            .arg(rect.Height());
    const QRect area = deviceArea(monitor);
    return QStringLiteral("%1:%2,%3,%4,%5")
        .arg(screens.indexOf(const_cast<QScreen*>(monitor)) + 1)
        .arg(rect.Left - area.x())
        .arg(rect.Top - area.y())
        .arg(rect.Width())
        .arg(rect.Height());
}

QString WindowPosStr(const QWidget* form)
{
    const QRect normal = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    // The window manager's frame lies around the normal rectangle; its corner is stored. The
    // widget keeps the frame's width after the window is hidden, its native window does not.
    const QPoint frame = form->geometry().topLeft() - form->frameGeometry().topLeft();
    const QPoint corner = normal.topLeft() - frame;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    const QPoint at = toDevice(corner, screen);
    const Platform::TRect rect { at.x(), at.y(), at.x() + device(normal.width(), ratio),
        at.y() + device(normal.height(), ratio) };
    QString text = WindowPosStr(rect);
    if (form->isMinimized())
        text += QStringLiteral(",MIN");
    else if (form->isMaximized())
        text += QStringLiteral(",MAX");
    return text;
}

void SaveWindowPos(TRegistryIniFile* ini, const QWidget* form, const QString& name)
{
    if (!form) {
        Platform::OutputDebugStringW(QStringLiteral("SaveWindowPos(NIL)!"));
        return;
    }
    const QString key = name.isEmpty() ? form->objectName() : name;
    if (key.isEmpty())
        return;
    TRegistryIniFile& store = ini ? *ini : DefaultINI();
    QString text = WindowPosStr(form);
    // Where windows are not placed, the stored corner stays as it was (a place from an X11
    // session of the same screens, say) and only the size and state are new.
    if (!windowsArePlaced())
        text = storedCorner(ReadRegistry(store, ScreenConfigSection(), key + QStringLiteral("Pos"), QString()))
            + QLatin1Char(',') + text.section(QLatin1Char(','), 2);
    WriteRegistry(store, ScreenConfigSection(), key + QStringLiteral("Pos"), text);
}

void LoadWindowPos(TRegistryIniFile* ini, QWidget* form, const QString& name)
{
    if (!form)
        return;
    QString key = name.isEmpty() ? form->objectName() : name;
    if (key.isEmpty()) {
        // A form without a name takes its class name without the leading "T".
        const auto* known = dynamic_cast<const Platform::TForm*>(form);
        const QString className = known
            ? known->ClassName()
            : QString::fromLatin1(form->metaObject()->className()).section(QLatin1String("::"), -1);
        key = className.mid(1);
        form->setObjectName(key);
    }
    LoadWindowPos(form,
        ReadRegistry(
            ini ? *ini : DefaultINI(), ScreenConfigSection(), key + QStringLiteral("Pos"), QString()));
}

void KeepWindowOnScreen(QWidget* form)
{
    if (form && form->isWindow() && form->windowState() == Qt::WindowNoState)
        keepOnScreen(form, form->pos(), form->size(), false);
}

void LoadWindowPos(QWidget* form, const QString& stored)
{
    if (!form || form->objectName().isEmpty())
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* monitor = nullptr;
    QString text = stored;
    form->setWindowState(Qt::WindowNoState);
    if (text.isEmpty()) {
        // The design place, in logical pixels: already scaled to the monitor's density.
        // A hidden window is placed by the window manager when shown: only its size is held.
        if (form->isVisible())
            keepOnScreen(form, form->pos(), form->size(), false);
        else if (const QScreen* screen = screenFor(form->geometry()))
            form->resize(form->size().boundedTo(screen->availableGeometry().size()).expandedTo(form->minimumSize()));
        return;
    }

    if (text.contains(QLatin1Char(':'))) {
        const int index = number(text.section(QLatin1Char(':'), 0, 0));
        text = text.section(QLatin1Char(':'), 1);
        if (index >= 1 && index <= screens.size())
            monitor = screens[index - 1];
    }
    text += QLatin1Char(',');
    int values[4] = {};
    for (int& value : values) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0)
            return; // Fewer than four numbers: nothing changes.
        value = number(text.left(comma));
        text.remove(0, comma + 1);
    }
    const QString state = text;

    // Device pixels back to the logical pixels of the monitor the window goes on.
    const QScreen* target = monitor;
    QPoint corner(values[0], values[1]);
    if (monitor) {
        const QRect area = deviceArea(monitor);
        corner += area.topLeft();
    } else {
        target = screenAt(corner + QPoint(values[2] / 2, values[3] / 2));
    }
    if (!target)
        target = QGuiApplication::primaryScreen();
    const qreal ratio = target->devicePixelRatio();
    const QRect g = target->geometry();
    const QPoint logicalCorner(g.x() + int(std::lround((corner.x() - g.x()) / ratio)),
        g.y() + int(std::lround((corner.y() - g.y()) / ratio)));
    QSize size(int(std::lround(values[2] / ratio)), int(std::lround(values[3] / ratio)));
    const bool fixedSize = form->minimumSize() == form->maximumSize();
    if (fixedSize)
        size = form->size();
    size = size.expandedTo(form->minimumSize()).boundedTo(form->maximumSize());

    keepOnScreen(form, logicalCorner, size, true);
    if (state == QLatin1String("MAX,"))
        form->setWindowState(Qt::WindowMaximized);
    else if (state == QLatin1String("MIN,") && !isMainWindow(form))
        form->setWindowState(Qt::WindowMinimized);
}

} // namespace Korvex
