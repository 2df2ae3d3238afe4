// SPDX-License-Identifier: MIT
#pragma once

#include "Types.h"

#include <QString>

class QScreen;
class QWidget;

namespace Korvex {

class TRegistryIniFile;

// Overrides of the desktop size when above 0.
extern int ForceScreenWidth;
extern int ForceScreenHeight;

// The size of the whole virtual desktop (all monitors) in device pixels.
int ScreenWidth();
int ScreenHeight();
QString CoordStr(int value);
// For example "3840x1080".
QString ScreenSizeStr();
// The settings section of the current screen configuration, for example "CONFIG.3840x1080".
QString ScreenConfigSection();

// A window's place as stored: "[monitor:]left,top,width,height[,MAX|,MIN]" in device pixels,
// relative to the monitor when the desktop has two or more. The rectangle is the window's
// normal one, without the window manager's frame; left and top are the frame's corner.
QString WindowPosStr(const QWidget* form);
// The text for a rectangle in desktop device pixels; monitor: the one to be relative to, or
// nullptr for the one holding the rectangle's centre.
QString WindowPosStr(const Platform::TRect& rect, const QScreen* monitor = nullptr);

// Stores WindowPosStr(form) under name + "Pos" in the screen configuration's section;
// an empty name means the window's object name. ini nullptr: DefaultINI().
void SaveWindowPos(TRegistryIniFile* ini, const QWidget* form, const QString& name = QString());
// Places the window where it was stored; without a stored place it keeps its design place.
void LoadWindowPos(TRegistryIniFile* ini, QWidget* form, const QString& name = QString());
void LoadWindowPos(QWidget* form, const QString& stored);
// Moves and shrinks a shown window so that its frame, now that the window manager has given it
// one, lies within a screen's available area with its title bar on it.
void KeepWindowOnScreen(QWidget* form);

// The same two with the window first.
inline void SaveWindowPos(const QWidget* form, TRegistryIniFile* ini, const QString& name = QString())
{
    SaveWindowPos(ini, form, name);
}
inline void LoadWindowPos(QWidget* form, TRegistryIniFile* ini, const QString& name = QString())
{
    LoadWindowPos(ini, form, name);
}

} // namespace Korvex
