// SPDX-License-Identifier: MIT
// The program's entry.
#include "Korvex.IniFiles.h"
#include "Korvex.Prompts.h"
#include "Korvex.Startup.h"
#include "Main.h"
#include "Application.h"
#include "RuntimeDir.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void warn(const QString& text)
{
    Korvex::MsgDlg(text, Korvex::mtWarning, { Korvex::mbOK }, 0);
}

// A start-up that cannot go on says why in a message box (and on stderr) and ends cleanly.
int failedStart(int argc, char** argv, const char* what)
{
    std::fprintf(stderr, "quorrel: %s\n", what);
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    Korvex::MsgDlg(QStringLiteral("Quorrel cannot start: %1").arg(QString::fromUtf8(what)), Korvex::mtError,
        { Korvex::mbOK }, 0);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Placing windows per monitor and bringing a window forward need X11 (XWayland serves it too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int code = 0;
    try {
        Korvex::startUnits(argc, argv);
        {
            Platform::TApplication application(argc, argv);
            application.MainFormOnTaskBar = true;
            // The settings' and the runtime folder's problems are told once, before the window.
            Korvex::TRegistryIniFile::SetProblemHandler(warn);
            if (const QString problem = Platform::RuntimeDirProblem(); !problem.isEmpty())
                warn(problem);
            application.CreateForm(MainForm);
            code = application.Run();
            Korvex::TRegistryIniFile::SetProblemHandler(nullptr);
        }
        Korvex::stopUnits();
    } catch (const std::exception& e) {
        return failedStart(argc, argv, e.what());
    }
    return code;
}
