// SPDX-License-Identifier: MIT
// The program's entry.
#include "Application.h"
#include "BatchMain.h"
#include "BatchOptions.h"
#include "DocumentJob.h"
#include "Korvex.IniFiles.h"
#include "Korvex.Prompts.h"
#include "Korvex.Startup.h"
#include "Main.h"
#include "PicturePaths.h"
#include "RuntimeDir.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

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
    // A batch run, --help and --version need no window and no display; their pictures stay as
    // they were named, as the messages name them.
    if (Quorrel::IsBatchCommandLine(argc, argv)) {
        Korvex::startUnits(argc, argv);
        const int code = Quorrel::RunBatchMode(argc, argv);
        Korvex::stopUnits();
        return code;
    }
    // The picture named on the command line is made absolute here, against the folder it was
    // named from: the settings, the save proposal and a running instance that gets this line
    // forwarded all see the same file.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const QStringList arguments = Quorrel::WithAbsolutePicture(given, QDir::currentPath());
    // Arguments left as they were keep their bytes exactly.
    std::vector<QByteArray> changed;
    changed.reserve(std::size_t(argc));
    std::vector<char*> absoluteArgv;
    for (int i = 0; i < argc; ++i) {
        if (arguments[i] == given[i]) {
            absoluteArgv.push_back(argv[i]);
            continue;
        }
        changed.push_back(arguments[i].toLocal8Bit());
        absoluteArgv.push_back(changed.back().data());
    }
    absoluteArgv.push_back(nullptr);
    char** args = absoluteArgv.data();

    // Placing windows per monitor and bringing a window forward need X11 (XWayland serves it too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int code = 0;
    try {
        Korvex::startUnits(argc, args);
        {
            Platform::TApplication application(argc, args);
            application.MainFormOnTaskBar = true;
            // Task bars match the window to the menu entry by its name and show the program's icon.
            QGuiApplication::setDesktopFileName(QStringLiteral("com.korvex.Quorrel"));
            QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/com.korvex.Quorrel.svg")));
            // The settings' and the runtime folder's problems are told once, before the window.
            Korvex::TRegistryIniFile::SetProblemHandler(warn);
            if (const QString problem = Platform::RuntimeDirProblem(); !problem.isEmpty())
                warn(problem);
            application.CreateForm(MainForm);
            code = application.Run();
            Korvex::TRegistryIniFile::SetProblemHandler(nullptr);
            // A load let go as the window closed may still be decoding: the process ends
            // under it without the destructors of the application and of the libraries' state,
            // which it may still be using. The settings are written already.
            if (Quorrel::DocumentJob::runningWorkers() > 0) {
                Korvex::stopUnits();
                std::fflush(nullptr);
                std::_Exit(code);
            }
        }
        Korvex::stopUnits();
    } catch (const std::exception& e) {
        return failedStart(argc, args, e.what());
    }
    return code;
}
