// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Arguments.h"

#include <algorithm>

namespace Korvex::Updater {

QString SwitchArg(const QString& name, const QString& value)
{
    return value.isEmpty() ? QStringLiteral("--") + name
                           : QStringLiteral("--") + name + QLatin1Char('=') + value;
}

bool IsSwitch(const QString& arg, const QString& name, QString* value)
{
    const qsizetype dashes = arg.startsWith(QLatin1String("--")) ? 2
        : arg.startsWith(QLatin1Char('-'))                       ? 1
                                                                 : 0;
    if (dashes == 0 || arg.mid(dashes, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = dashes + name.size();
    if (end == arg.size()) {
        if (value)
            value->clear();
        return true;
    }
    if (arg[end] != QLatin1Char('=') && arg[end] != QLatin1Char(':'))
        return false;
    if (value)
        *value = arg.mid(end + 1);
    return true;
}

QString SwitchValue(const QStringList& args, const QString& name, bool* found)
{
    QString value;
    for (const QString& arg : args)
        if (IsSwitch(arg, name, &value)) {
            if (found)
                *found = true;
            return value;
        }
    if (found)
        *found = false;
    return {};
}

QStringList WithoutSwitches(const QStringList& args, const QStringList& names)
{
    QStringList kept;
    for (const QString& arg : args)
        if (std::none_of(
                names.begin(), names.end(), [&arg](const QString& name) { return IsSwitch(arg, name); }))
            kept << arg;
    return kept;
}

QStringList UpdaterSwitches()
{
    return { kAutoUpdateSwitch, kElevatedSwitch, kNotInstalledSwitch, kRuntimeDirSwitch, kLoggingSwitch };
}

} // namespace Korvex::Updater
