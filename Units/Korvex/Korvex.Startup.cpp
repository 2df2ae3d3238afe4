// SPDX-License-Identifier: MIT
#include "Korvex.Startup.h"

#include "Korvex.CommandLine.h"
#include "Korvex.SysFuncs.h"
#include "rtl/System.h"

#include <QCoreApplication>

namespace Korvex {

void startUnits(int argc, char** argv)
{
    // 1. The process's command line.
    Platform::SetProcessArguments(argc, argv);
    InitCommandLine();
    // 2. The program's name, under which its settings are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Korvex"));
    QCoreApplication::setApplicationName(ProgName());
}

void stopUnits() { }

} // namespace Korvex
