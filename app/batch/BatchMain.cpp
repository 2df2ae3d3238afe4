// SPDX-License-Identifier: MIT
#include "BatchMain.h"

#include "BatchRun.h"
#include "System.h"

#include <QGuiApplication>

#include <cstdio>
#include <unistd.h>

namespace Quorrel {

int RunBatchMode(int argc, char** argv)
{
    // Pictures are drawn (SVG text needs fonts, so a GUI application) but never shown: the
    // offscreen platform works on a terminal or a server without any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    return BatchMain(Platform::ProcessArguments().mid(1), stdout, stderr, isatty(STDERR_FILENO) == 1);
}

} // namespace Quorrel
