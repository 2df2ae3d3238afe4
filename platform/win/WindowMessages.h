// Stands in for the system's window handles and window messages between programs (SendMessage,
// PostMessage, WM_COPYDATA).
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace Platform {

using HWND = quint32;
using UINT = quint32;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

constexpr UINT WM_COPYDATA = 0x004A;
// The first message number a program may use for its own purposes.
constexpr UINT WM_APP = 0x8000;
// ChangeWindowMessageFilterEx's action that lets a message through.
constexpr quint32 MSGFLT_ALLOW = 1;

// How long a sender waits for a window of another program to take and answer a message.
constexpr int SendMessageTimeoutMs = 5000;
// The largest payload a window takes; longer frames are dropped unanswered.
constexpr quint32 MaxMessagePayload = 4 * 1024 * 1024;

// The record a WM_COPYDATA message points at with its lParam.
struct COPYDATASTRUCT
{
    quint32 dwData = 0;
    quint32 cbData = 0;
    const void* lpData = nullptr;
};

struct TMessage
{
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// A window's end of the messaging: a handle, random, non-zero and unused, and a local socket
// at <runtime>/wnd/<8 upper-case hexadecimal digits of the handle> that other programs send to.
//
// The wire: a sender connects and writes one frame of little-endian u32 values: message,
// wParam, lParam, payload length, then the payload bytes; the window answers with one u32
// and the sender closes. A WM_COPYDATA frame carries the record as its payload: dwData,
// cbData, then cbData data bytes (lParam is 0 on the wire); the window procedure gets lParam
// pointing at a record over those bytes, or 0 when the lengths do not agree.
//
// Frames are handled on the thread the endpoint lives on (the user-interface thread), in the
// window procedure given at construction. Only peers running as the same user (SO_PEERCRED)
// are served: from any other peer a WM_COPYDATA reaches the window procedure without its
// record (lParam 0) and every other message is answered with 0 unseen.
class TWindowEndpoint : public QObject
{
    Q_OBJECT

public:
    using WindowProc = std::function<void(TMessage&)>;

    // Opens a handle; raises EOSError when the runtime folder or no socket can be had.
    explicit TWindowEndpoint(WindowProc windowProc, QObject* parent = nullptr);
    ~TWindowEndpoint() override;

    HWND Handle() const { return m_handle; }
    // Takes a new handle and socket and closes the old ones, as when a native window is made
    // again: messages to the old handle then reach nobody.
    void Recreate();
    // Runs the window procedure for a message (the in-process path of SendMessage).
    LRESULT Deliver(UINT msg, WPARAM wParam, LPARAM lParam);

    // <runtime>/wnd, made private (0700) when missing.
    static QString SocketDir();
    static QString SocketPath(HWND handle);

private:
    void open();
    void close();
    void accept();
    void serve(QLocalSocket* socket);

    WindowProc m_windowProc;
    HWND m_handle = 0;
    std::unique_ptr<QLocalServer> m_server;
};

// Sends a message and waits for its answer. A window of this process gets it at once through
// its window procedure; one of another program through its socket, waited for at most
// timeoutMs: no answer in time, no such window, or a refusal read as 0. For WM_COPYDATA,
// lParam is the address of a COPYDATASTRUCT whose data is sent along.
LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs);
// Queues a message for a window of this process; false (nothing queued) for any other handle.
bool PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// True when the handle belongs to a window of this process.
bool IsOwnWindow(HWND window);
// The window that receives a forwarded command line raises and activates itself: nothing to
// do here but for a window of this process. Always true.
bool SetForegroundWindow(HWND window);
// Messages between programs of one user need no permission here: succeeds.
bool ChangeWindowMessageFilterEx(HWND window, UINT message, quint32 action, void* changeFilterStruct);

// The frame a sender writes, for programs and tests that speak the wire themselves.
QByteArray EncodeMessageFrame(UINT msg, quint32 wParam, quint32 lParam, const QByteArray& payload);

} // namespace Platform
