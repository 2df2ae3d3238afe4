// SPDX-License-Identifier: MIT
#include "Common.h"

#include "Korvex.FormPos.h"
#include "PicturePaths.h"

Korvex::TRegistryIniFile& INI()
{
    return Korvex::DefaultINI();
}

void CommonFormCreate(QWidget* form)
{
    Korvex::LoadWindowPos(&INI(), form, QString());
}

void CommonFormDestroy(QWidget* form)
{
    Korvex::SaveWindowPos(&INI(), form, QString());
}

namespace Settings {

namespace {

const QString kConfig = QStringLiteral("CONFIG");
const QString kScale = QStringLiteral("Scale");
const QString kMasterFile = QStringLiteral("MasterFile");
const QString kSelection = QStringLiteral("Selection");
const QString kAutoUpdate = QStringLiteral("AutoUpdate");
const QString kAutoUpdateLog = QStringLiteral("AutoUpdateLog");
const QString kSaveDir = QStringLiteral("SaveDir");
const QString kFinalName = QStringLiteral("FinalName");
const QString kDefaultFinalName = QStringLiteral("Final.PNG");
const QString kMasterWidth = QStringLiteral("MasterWidth");
const QString kJpegQuality = QStringLiteral("JpegQuality");

} // namespace

int Scale(int defaultValue)
{
    return INI().ReadInteger(kConfig, kScale, defaultValue);
}

void SetScale(int value)
{
    INI().WriteInteger(kConfig, kScale, value);
}

QString MasterFile()
{
    return Quorrel::AbsolutePicturePath(INI().ReadString(kConfig, kMasterFile, QString()));
}

void SetMasterFile(const QString& fileName)
{
    INI().WriteString(kConfig, kMasterFile, fileName);
}

QString Selection()
{
    return INI().ReadString(kConfig, kSelection, QString());
}

void SetSelection(const QString& band)
{
    INI().WriteString(kConfig, kSelection, band);
}

bool AutoUpdate(bool defaultValue)
{
    return INI().ReadBool(kConfig, kAutoUpdate, defaultValue);
}

void SetAutoUpdate(bool value)
{
    INI().WriteBool(kConfig, kAutoUpdate, value);
}

bool AutoUpdateLog(bool defaultValue)
{
    return INI().ReadBool(kConfig, kAutoUpdateLog, defaultValue);
}

void SetAutoUpdateLog(bool value)
{
    INI().WriteBool(kConfig, kAutoUpdateLog, value);
}

QString SaveDir(const QString& defaultDir)
{
    const QString folder = Korvex::TIniHelper::ReadDirectory(INI(), kConfig, kSaveDir, defaultDir);
    if (folder.isEmpty())
        return folder;
    // Kept with its trailing separator, as folders are.
    QString absolute = Quorrel::AbsolutePicturePath(folder);
    if (!absolute.endsWith(QLatin1Char('/')))
        absolute += QLatin1Char('/');
    return absolute;
}

void SetSaveDir(const QString& folder)
{
    Korvex::TIniHelper::WriteDirectory(INI(), kConfig, kSaveDir, folder);
}

QString FinalName()
{
    return INI().ReadString(kConfig, kFinalName, kDefaultFinalName);
}

void SetFinalName(const QString& name)
{
    INI().WriteString(kConfig, kFinalName, name);
}

int JpegQuality()
{
    const int quality = INI().ReadInteger(kConfig, kJpegQuality, 0);
    return quality >= 1 && quality <= 100 ? quality : 0;
}

int MasterWidth(int defaultValue)
{
    return INI().ReadInteger(Korvex::ScreenConfigSection(), kMasterWidth, defaultValue);
}

void SetMasterWidth(int width)
{
    INI().WriteInteger(Korvex::ScreenConfigSection(), kMasterWidth, width);
}

} // namespace Settings
