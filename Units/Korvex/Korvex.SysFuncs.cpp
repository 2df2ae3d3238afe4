// SPDX-License-Identifier: MIT
#include "Korvex.SysFuncs.h"

#include "rtl/System.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace Korvex {

QString ProgName()
{
    return QFileInfo(Platform::ParamStr(0)).completeBaseName();
}

void ProcessMessages(int milliseconds)
{
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A local loop sleeps between events instead of spinning.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Korvex
