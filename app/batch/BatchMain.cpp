// SPDX-License-Identifier: MIT
#include "BatchMain.h"

#include "BatchRun.h"
#include "Exceptions.h"
#include "RuntimeDir.h"
#include "System.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <unistd.h>

namespace Quorrel {

int RunBatchMode(int argc, char** argv)
{
    // Pictures are drawn (SVG text needs fonts, so a GUI application) but never shown: the
    // offscreen platform works on a terminal or a server without any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's platform start looks into the session's runtime folder and warns when there is none
    // (a run from cron or sudo): such a run lends it the program's own private folder. Should
    // even that fail, Qt's warning is all that happens.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        try {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Platform::RuntimeDir()));
        } catch (const Platform::Exception&) {
        }
    }
    const QGuiApplication application(argc, argv);
    return BatchMain(Platform::ProcessArguments().mid(1), stdout, stderr, isatty(STDERR_FILENO) == 1);
}

} // namespace Quorrel
