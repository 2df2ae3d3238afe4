// SPDX-License-Identifier: MIT
#include "Korvex.VCL.Funcs.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>
#include <QWidget>

#include <vector>

namespace Korvex {

bool WaitCursorForSQL = true;
bool MouseSnap = false;

namespace {

TCursor g_screenCursor = crDefault;
// Whether g_screenCursor is shown through an entry of the application's override stack.
bool g_overridden = false;

Qt::CursorShape shapeOf(TCursor cursor)
{
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crSQLWait:
    case crAppStart:
        return Qt::BusyCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

class TWaitCursor : public IWaitCursor
{
public:
    explicit TWaitCursor(TCursor newCursor)
        : OldCursor(ScreenCursor())
    {
        if (newCursor != crNone)
            SetScreenCursor(newCursor);
    }
    ~TWaitCursor() override
    {
        // The pointer goes back to what it was when this change was made; crDefault drops
        // the application-wide pointer so that each widget shows its own again.
        SetScreenCursor(OldCursor);
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

    const TCursor OldCursor;
};

using TCursorStack = std::vector<std::shared_ptr<IWaitCursor>>;
std::unique_ptr<TCursorStack> CursorStack;

} // namespace

TCursor ScreenCursor()
{
    return g_screenCursor;
}

void SetScreenCursor(TCursor cursor)
{
    g_screenCursor = cursor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == crDefault) {
        if (g_overridden)
            QGuiApplication::restoreOverrideCursor();
        g_overridden = false;
    } else if (g_overridden) {
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
        g_overridden = true;
    }
}

std::shared_ptr<IWaitCursor> BeginWait(TCursor newCursor)
{
    if (!onMainThread())
        return {};
    if (!CursorStack)
        CursorStack = std::make_unique<TCursorStack>();
    if (newCursor == crSQLWait && !WaitCursorForSQL)
        newCursor = ScreenCursor();
    CursorStack->push_back(std::make_shared<TWaitCursor>(newCursor));
    return {};
}

bool EndWait()
{
    if (!onMainThread())
        return true;
    if (!CursorStack)
        return false;
    bool popped = false;
    if (!CursorStack->empty()) {
        CursorStack->pop_back();
        popped = true;
    }
    if (CursorStack->empty())
        CursorStack.reset();
    return popped;
}

int WaitDepth()
{
    return CursorStack ? int(CursorStack->size()) : 0;
}

void InitMouseSnap()
{
    MouseSnap = false;
#ifdef Q_OS_WIN
    const QSettings mouse(QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\Mouse"), QSettings::NativeFormat);
    MouseSnap = mouse.value(QStringLiteral("SnapToDefaultButton")).toString() == QLatin1String("1");
#endif
}

void Snap(QWidget* control)
{
    if (!control)
        return;
    QCursor::setPos(control->mapToGlobal(QPoint(control->width() / 2, control->height() / 2)));
}

} // namespace Korvex
