// SPDX-License-Identifier: MIT
// The program's entry.
#include "Application.h"
#include "Korvex.Startup.h"
#include "Main.h"
#include "PicturePaths.h"

#include <QDir>
#include <QtGlobal>

#include <vector>

int main(int argc, char** argv)
{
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

    Korvex::startUnits(argc, args);
    // Placing windows per monitor and bringing a window forward need X11 (XWayland serves it too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int code = 0;
    {
        Platform::TApplication application(argc, args);
        application.MainFormOnTaskBar = true;
        application.CreateForm(MainForm);
        code = application.Run();
    }
    Korvex::stopUnits();
    return code;
}
