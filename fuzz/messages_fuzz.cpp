// SPDX-License-Identifier: MIT
// libFuzzer target of the messages another start forwards to the running window: any bytes
// are written, as a foreign program would, to a real window endpoint's local socket. The
// endpoint's frame reading, its WM_COPYDATA record checks and the reading of a forwarded
// command line (text after the program's name, parsed as the running window does) must take
// them without a fault, answering or dropping the connection.
#include "Korvex.CommandLine.h"
#include "Encodings.h"
#include "RuntimeDir.h"
#include "System.h"
#include "WindowMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The running window's reading of WM_COPYDATA: UTF-8 text, the program's name dropped, the
// rest parsed as a command line.
void readForwarded(Platform::TMessage& message)
{
    message.Result = 0;
    if (message.Msg != Platform::WM_COPYDATA || message.LParam == 0)
        return;
    const auto* record = reinterpret_cast<const Platform::COPYDATASTRUCT*>(message.LParam);
    const QString text = Platform::TEncoding::UTF8()->GetString(
        QByteArray(static_cast<const char*>(record->lpData), qsizetype(record->cbData)));
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    Korvex::TCommandLineParser parser(blank >= 0 ? text.mid(blank + 1) : QString());
    // What the window takes from it: every parameter (an empty "" is one) and the switches.
    QStringList taken;
    for (int i = 1; i <= parser.ParamCount(); ++i)
        taken << parser.ParamStr(i);
    taken << parser.Switches();
    message.Result = taken.size();
}

Platform::TWindowEndpoint* g_window = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(*argc, *argv);
    Platform::SetProcessArguments(*argc, *argv);
    // A private folder of this run for the window's socket, removed when the run ends (after
    // the window, made below).
    struct TRunFolder
    {
        QByteArray path;
        ~TRunFolder() { QDir(QString::fromLocal8Bit(path)).removeRecursively(); }
    };
    static TRunFolder folder { QByteArray(qgetenv("TMPDIR").isEmpty() ? "/tmp" : qgetenv("TMPDIR"))
        + "/messages_fuzz-XXXXXX" };
    if (!::mkdtemp(folder.path.data()))
        std::abort();
    Platform::SetRuntimeDir(QString::fromLocal8Bit(folder.path));
    // Made after the endpoints' registry, so it ends before it at exit.
    static const std::unique_ptr<Platform::TWindowEndpoint> window
        = std::make_unique<Platform::TWindowEndpoint>(readForwarded);
    g_window = window.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QLocalSocket socket;
    socket.connectToServer(Platform::TWindowEndpoint::SocketPath(g_window->Handle()));
    if (!socket.waitForConnected(1000))
        std::abort();
    socket.write(reinterpret_cast<const char*>(data), qint64(size));
    socket.flush();
    // Both ends live on this thread: events are handled until the window answers or drops
    // the connection, or, for a frame that is not complete, a short while.
    QDeadlineTimer deadline(5);
    while (!deadline.hasExpired() && socket.bytesAvailable() < 4 && socket.state() == QLocalSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    socket.abort();
    QCoreApplication::processEvents();
    // The window's end of the connection is deleted later; here, not at the end of the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
