// SPDX-License-Identifier: MIT
#include "Korvex.IniFiles.h"

#include "Korvex.SysFuncs.h"
#include "DebugOutput.h"

#include <QSettings>

namespace Korvex {

QString RegistryUser;

namespace {

QString key(const QString& section, const QString& ident)
{
    return section.isEmpty() ? ident : section + QLatin1Char('/') + ident;
}

// A store that cannot be read or parsed yields the defaults; the reason goes to the debugger.
void reportStatus(const QSettings& settings, const char* action)
{
    if (settings.status() == QSettings::NoError)
        return;
    const QString reason = settings.status() == QSettings::AccessError ? QStringLiteral("cannot be accessed")
                                                                        : QStringLiteral("is not well formed");
    Platform::OutputDebugStringW(
        QStringLiteral("Settings %1: \"%2\" %3").arg(QLatin1String(action), settings.fileName(), reason));
}

} // namespace

TRegistryIniFile::TRegistryIniFile(const QString& name)
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, CompanyName, name))
{
    reportStatus(*m_settings, "read");
}

TRegistryIniFile::~TRegistryIniFile() = default;

QString TRegistryIniFile::FileName() const
{
    return m_settings->fileName();
}

QString TRegistryIniFile::ReadString(
    const QString& section, const QString& ident, const QString& defaultValue) const
{
    const QVariant value = m_settings->value(key(section, ident));
    return value.isValid() ? value.toString() : defaultValue;
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    m_settings->setValue(key(section, ident), value);
    m_settings->sync();
    reportStatus(*m_settings, "written");
}

int TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    bool ok = false;
    const int value = ReadString(section, ident, QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TRegistryIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString BranchName(const QString& name)
{
    return QStringLiteral("\\Software\\") + CompanyName + QLatin1Char('\\') + name;
}

TRegistryIniFile& DefaultINI()
{
    static TRegistryIniFile store(
        RegistryUser.isEmpty() ? ProgName() : ProgName() + QLatin1Char('/') + RegistryUser);
    return store;
}

} // namespace Korvex
