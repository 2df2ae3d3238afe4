// SPDX-License-Identifier: MIT
#include "Korvex.Startup.h"

#include "Korvex.AutoUpdate.Startup.h"
#include "Korvex.CommandLine.h"
#include "Korvex.Debugging.Dialogs.h"
#include "Korvex.Environment.Funcs.h"
#include "Korvex.Keyboard.h"
#include "Korvex.SysFuncs.h"
#include "Korvex.VCL.Funcs.h"
#include "System.h"

#include <QCoreApplication>

namespace Korvex {

// The order is fixed: the command line first, because every later unit may read its switches.
// The MIME cache and the temporary folder are made on first use (POSIX has no preferred
// C:\Temp to look for), and random names draw on the system's seeded generator.
void startUnits(int argc, char** argv)
{
    Platform::SetProcessArguments(argc, argv);
    InitCommandLine();
    // Keypad Enter presses no default button outside prompts.
    InitKeyboard();
    // Whether questions move the pointer onto their default button.
    InitMouseSnap();
    // The debug-output hooks and the user-interface parts of the debugging decision.
    InitDebugging();
    InitDebuggingUi();
    // The program's name, under which its settings are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Korvex"));
    QCoreApplication::setApplicationName(ProgName());
    // Last: an ordinary start cleans up; the installer's start installs and ends here.
    UpdateStartup();
}

void stopUnits()
{
    EnvironmentFuncs::ClearFolderPaths();
    ClearTmpDir();
    DoneDebugging();
    DoneCommandLine();
}

} // namespace Korvex
