// SPDX-License-Identifier: MIT
// The program's entry.
#include "BatchMain.h"
#include "BatchOptions.h"
#include "Korvex.Startup.h"
#include "Main.h"
#include "Application.h"

#include <QGuiApplication>
#include <QIcon>
#include <QtGlobal>

int main(int argc, char** argv)
{
    Korvex::startUnits(argc, argv);
    // A batch run, --help and --version need no window and no display.
    if (Quorrel::IsBatchCommandLine()) {
        const int code = Quorrel::RunBatchMode(argc, argv);
        Korvex::stopUnits();
        return code;
    }
    // Placing windows per monitor and bringing a window forward need X11 (XWayland serves it too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int code = 0;
    {
        Platform::TApplication application(argc, argv);
        application.MainFormOnTaskBar = true;
        // Task bars match the window to the menu entry by its name and show the program's icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("com.korvex.Quorrel"));
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/com.korvex.Quorrel.svg")));
        application.CreateForm(MainForm);
        code = application.Run();
    }
    Korvex::stopUnits();
    return code;
}
