// SPDX-License-Identifier: MIT
// The stack of pointer changes (BeginWait/EndWait) over the application's override-cursor
// stack, and the setting that snaps the pointer onto a dialog's default button.
#pragma once

#include <QtGlobal>

#include <memory>

class QWidget;

namespace Korvex {

// The form library's pointer identifiers.
using TCursor = qint16;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// One pending pointer change; releasing it puts the pointer back.
class IWaitCursor
{
public:
    virtual ~IWaitCursor() = default;
};

// The pointer the whole application shows: crDefault lets every widget show its own.
TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

// Whether BeginWait(crSQLWait) changes the pointer at all (true at start).
extern bool WaitCursorForSQL;

// Pushes a pointer change on the UI thread (elsewhere nothing happens). The stack holds the
// only reference; the returned reference is always empty.
std::shared_ptr<IWaitCursor> BeginWait(TCursor newCursor = crHourGlass);
// Undoes the latest pending change: false when none is pending; true, doing nothing, when
// called on another thread.
bool EndWait();
// The number of pending changes, for tests.
int WaitDepth();

// A pointer change for the guard's lifetime: BeginWait on construction, EndWait at the end.
class TPointerGuard
{
public:
    explicit TPointerGuard(TCursor cursor = crHourGlass) { BeginWait(cursor); }
    ~TPointerGuard() { EndWait(); }
    TPointerGuard(const TPointerGuard&) = delete;
    TPointerGuard& operator=(const TPointerGuard&) = delete;
};

// Whether the user wants the pointer moved onto a dialog's default button. Read once by
// InitMouseSnap; false where the system has no such setting (Linux).
extern bool MouseSnap;
void InitMouseSnap();
// Moves the pointer to the centre of the control; failures are ignored.
void Snap(QWidget* control);

} // namespace Korvex
