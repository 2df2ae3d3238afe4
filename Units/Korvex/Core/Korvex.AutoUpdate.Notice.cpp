// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Notice.h"

#include "Korvex.AutoUpdate.Arguments.h"
#include "Korvex.AutoUpdate.h"
#include "System.h"

#include <QFileInfo>

#include <array>
#include <optional>

namespace Korvex {

namespace {

constexpr std::array<const char*, 6> kReasons { "rights", "files", "partial", "package", "busy", "failed" };

std::optional<TNotInstalled>& notice()
{
    static std::optional<TNotInstalled> reason;
    return reason;
}

} // namespace

namespace Updater {

QString NotInstalledArg(TNotInstalled why)
{
    return SwitchArg(kNotInstalledSwitch, QLatin1String(kReasons[std::size_t(why)]));
}

void TakeNotInstalledNotice(const QStringList& args)
{
    bool found = false;
    const QString value = SwitchValue(args, kNotInstalledSwitch, &found);
    notice().reset();
    if (!found)
        return;
    notice() = TNotInstalled::Failed;
    for (std::size_t i = 0; i < kReasons.size(); ++i)
        if (value.compare(QLatin1String(kReasons[i]), Qt::CaseInsensitive) == 0)
            notice() = TNotInstalled(i);
}

} // namespace Updater

QString UpdateNotInstalledMessage()
{
    if (!notice())
        return {};
    const QString exe = Platform::ParamStr(0);
    const QString folder = QFileInfo(exe).absolutePath();
    const QString still
        = QStringLiteral("\r\n\r\n") + ProgramTitle(exe) + QStringLiteral(" is still the installed version.");
    const QString head = QStringLiteral("The new version was not installed");
    switch (*notice()) {
    case TNotInstalled::Rights:
        return head
            + QStringLiteral(
                ": you may not change the folder \"%1\", and the rights to change it were not given.")
                  .arg(folder)
            + still;
    case TNotInstalled::Files:
        return head
            + QStringLiteral(
                ": one of its files could not be put in place in \"%1\". Every file was put back as it was.")
                  .arg(folder)
            + still;
    case TNotInstalled::Partial:
        return head
            + QStringLiteral(
                ": one of its files could not be put in place in \"%1\", and not every file could be put "
                "back. Install it again.")
                  .arg(folder);
    case TNotInstalled::Package:
        return head
            + QStringLiteral(": \"%1\" belongs to the system's package manager; update it with that instead.")
                  .arg(exe);
    case TNotInstalled::Busy:
        return head
            + QStringLiteral(": another update of \"%1\" was being installed at the same time.").arg(folder)
            + still;
    case TNotInstalled::Failed:
        break;
    }
    return head + QLatin1Char('.') + still;
}

} // namespace Korvex
