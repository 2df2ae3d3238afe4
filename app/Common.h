// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.IniFiles.h"

#include <QString>

// The program's settings store.
Korvex::TRegistryIniFile& INI();

class QWidget;

// A window's place is restored at its creation and stored at its destruction, per screen
// configuration.
void CommonFormCreate(QWidget* form);
void CommonFormDestroy(QWidget* form);

// Every setting of the program, typed, each key named once. Paths come back absolute: a
// relative one (edited by hand) is taken against the current folder, where it enters.
namespace Settings {

int Scale(int defaultValue);
void SetScale(int value);

// The last picture opened with File, Open.
QString MasterFile();
void SetMasterFile(const QString& fileName);

// The last band, in the rectangle text form.
QString Selection();
void SetSelection(const QString& band);

bool AutoUpdate(bool defaultValue);
void SetAutoUpdate(bool value);
bool AutoUpdateLog(bool defaultValue);
void SetAutoUpdateLog(bool value);

// The folder of the last save, as an existing folder (walked up when gone), defaultDir's
// nearest existing folder when none is stored.
QString SaveDir(const QString& defaultDir);
void SetSaveDir(const QString& folder);
// The file name of the last save, "Final.PNG" before the first.
QString FinalName();
void SetFinalName(const QString& name);

// The quality (1-100) JPEG, WebP, AVIF and JPEG XL are saved at, set by hand; 0 when none is
// set (or it is out of range): the opened picture's own, else each writer's default.
int JpegQuality();

// The Master panel's width, kept per screen configuration.
int MasterWidth(int defaultValue);
void SetMasterWidth(int width);

} // namespace Settings
