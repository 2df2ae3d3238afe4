// Stands in for the system's window handles and window messages between programs (SendMessage,
// PostMessage, WM_COPYDATA).
// SPDX-License-Identifier: MIT
#include "WindowMessages.h"

#include "Exceptions.h"
#include "RuntimeDir.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kHeaderBytes = 16;
constexpr int kCopyDataHeaderBytes = 8;
constexpr int kOpenAttempts = 100;

// The windows of this process by handle.
struct Registry
{
    QMutex mutex;
    QHash<HWND, TWindowEndpoint*> windows;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

TWindowEndpoint* ownWindow(HWND window)
{
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    return r.windows.value(window, nullptr);
}

void appendU32(QByteArray& bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// The little-endian u32 at `at`; callers have checked that the array holds it. Read byte by
// byte through at(): with the sanitizers GCC loses the callers' size checks and takes the
// array for Qt's one-byte shared empty one, warning (falsely) about constData() + at.
quint32 readU32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (qsizetype i = at + 3; i >= at; --i)
        value = (value << 8) | quint8(bytes.at(i));
    return value;
}

// The peer of a connected local socket runs as the effective user of this process.
bool peerIsOwnUser(qintptr descriptor)
{
#if defined(SO_PEERCRED)
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

QByteArray copyDataPayload(LPARAM lParam)
{
    QByteArray payload;
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam); // NOLINT: the message's contract
    if (!record)
        return payload;
    appendU32(payload, record->dwData);
    appendU32(payload, record->cbData);
    if (record->lpData && record->cbData > 0)
        payload.append(static_cast<const char*>(record->lpData), qsizetype(record->cbData));
    return payload;
}

} // namespace

QByteArray EncodeMessageFrame(UINT msg, quint32 wParam, quint32 lParam, const QByteArray& payload)
{
    QByteArray frame;
    frame.reserve(kHeaderBytes + payload.size());
    appendU32(frame, msg);
    appendU32(frame, wParam);
    appendU32(frame, lParam);
    appendU32(frame, quint32(payload.size()));
    frame.append(payload);
    return frame;
}

TWindowEndpoint::TWindowEndpoint(WindowProc windowProc, QObject* parent)
    : QObject(parent)
    , m_windowProc(std::move(windowProc))
{
    open();
}

TWindowEndpoint::~TWindowEndpoint()
{
    close();
}

QString TWindowEndpoint::SocketDir()
{
    const QString dir = RuntimeDir() + QStringLiteral("/wnd");
    EnsurePrivateDir(dir);
    return dir;
}

QString TWindowEndpoint::SocketPath(HWND handle)
{
    return SocketDir() + QLatin1Char('/')
        + QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper();
}

void TWindowEndpoint::open()
{
    const QString dir = SocketDir();
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const HWND handle = QRandomGenerator::system()->generate();
        if (handle == 0 || ownWindow(handle))
            continue;
        const QString path = SocketPath(handle);
        // A name whose file is there (even a dead socket of a killed program) is taken.
        const QFileInfo file(path);
        if (file.exists() || file.isSymLink())
            continue;
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(path)) {
            if (server->serverError() == QAbstractSocket::AddressInUseError)
                continue;
            throw EOSError(
                QStringLiteral("Cannot open window socket %1: %2").arg(path, server->errorString()),
                quint32(EIO));
        }
        connect(server.get(), &QLocalServer::newConnection, this, &TWindowEndpoint::accept);
        m_server = std::move(server);
        m_handle = handle;
        Registry& r = registry();
        QMutexLocker locker(&r.mutex);
        r.windows.insert(m_handle, this);
        return;
    }
    throw EOSError(QStringLiteral("No free window handle in %1").arg(dir), quint32(EEXIST));
}

void TWindowEndpoint::close()
{
    if (m_handle != 0) {
        Registry& r = registry();
        QMutexLocker locker(&r.mutex);
        r.windows.remove(m_handle);
    }
    if (m_server) {
        const QString path = m_server->fullServerName();
        m_server->close();
        QLocalServer::removeServer(path);
        m_server.reset();
    }
    m_handle = 0;
}

void TWindowEndpoint::Recreate()
{
    // The new handle is taken before the old one goes, so that it cannot be the same.
    std::unique_ptr<QLocalServer> old = std::move(m_server);
    const HWND oldHandle = m_handle;
    open();
    {
        Registry& r = registry();
        QMutexLocker locker(&r.mutex);
        r.windows.remove(oldHandle);
    }
    if (old) {
        const QString path = old->fullServerName();
        old->close();
        QLocalServer::removeServer(path);
    }
}

LRESULT TWindowEndpoint::Deliver(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message { msg, wParam, lParam, 0 };
    if (m_windowProc)
        m_windowProc(message);
    return message.Result;
}

void TWindowEndpoint::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        serve(socket);
}

void TWindowEndpoint::serve(QLocalSocket* socket)
{
    const bool ownUser = peerIsOwnUser(socket->socketDescriptor());
    // A peer that does not finish its frame in time is dropped.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
    deadline->start(SendMessageTimeoutMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);

    auto buffer = std::make_shared<QByteArray>();
    auto taken = std::make_shared<bool>(false);
    auto onData = [self = QPointer<TWindowEndpoint>(this), socket, buffer, taken, ownUser] {
        if (*taken) {
            socket->readAll();
            return;
        }
        buffer->append(socket->readAll());
        if (buffer->size() < kHeaderBytes)
            return;
        const quint32 length = readU32(*buffer, 12);
        if (length > MaxMessagePayload) {
            socket->abort();
            return;
        }
        if (buffer->size() < kHeaderBytes + qsizetype(length))
            return;
        *taken = true;
        const UINT msg = readU32(*buffer, 0);
        const quint32 wParam = readU32(*buffer, 4);
        const quint32 lParam = readU32(*buffer, 8);
        const QByteArray payload = buffer->mid(kHeaderBytes, length);
        const QPointer<QLocalSocket> guard(socket);

        LRESULT answer = 0;
        if (msg == WM_COPYDATA) {
            COPYDATASTRUCT record;
            LPARAM recordAddress = 0;
            if (ownUser && payload.size() >= kCopyDataHeaderBytes
                && readU32(payload, 4) == quint32(payload.size() - kCopyDataHeaderBytes)) {
                record.dwData = readU32(payload, 0);
                record.cbData = readU32(payload, 4);
                record.lpData = payload.constData() + kCopyDataHeaderBytes;
                recordAddress = reinterpret_cast<LPARAM>(&record);
            }
            if (self)
                answer = self->Deliver(msg, wParam, recordAddress);
            if (!ownUser)
                answer = 0;
        } else if (ownUser && self) {
            answer = self->Deliver(msg, wParam, lParam);
        }
        if (!guard)
            return;
        char le[4];
        qToLittleEndian(quint32(answer), le);
        guard->write(le, 4);
        guard->flush();
    };
    connect(socket, &QLocalSocket::readyRead, socket, onData);
    if (socket->bytesAvailable() > 0)
        onData();
}

LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessageTimeout(window, msg, wParam, lParam, SendMessageTimeoutMs);
}

LRESULT SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs)
{
    if (window == 0)
        return 0;
    if (TWindowEndpoint* own = ownWindow(window))
        return own->Deliver(msg, wParam, lParam);

    QString path;
    try {
        path = TWindowEndpoint::SocketPath(window);
    } catch (const EOSError&) {
        return 0;
    }
    if (!QFileInfo::exists(path))
        return 0;
    const QDeadlineTimer deadline(timeoutMs);
    auto remaining = [&] { return int(qMax<qint64>(0, deadline.remainingTime())); };

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(remaining()))
        return 0;
    const QByteArray payload = msg == WM_COPYDATA ? copyDataPayload(lParam) : QByteArray();
    const quint32 wireLParam = msg == WM_COPYDATA ? 0 : quint32(lParam);
    socket.write(EncodeMessageFrame(msg, quint32(wParam), wireLParam, payload));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining()))
            return 0;
    }
    while (socket.bytesAvailable() < 4) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining()))
            return 0;
    }
    const QByteArray answer = socket.read(4);
    socket.disconnectFromServer();
    return LRESULT(readU32(answer, 0));
}

bool PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWindowEndpoint* own = ownWindow(window);
    if (!own)
        return false;
    QTimer::singleShot(0, own, [own, window, msg, wParam, lParam] {
        // A window made again since has another handle: the message is lost, as for a
        // destroyed window.
        if (own->Handle() == window)
            own->Deliver(msg, wParam, lParam);
    });
    return true;
}

bool IsOwnWindow(HWND window)
{
    return window != 0 && ownWindow(window) != nullptr;
}

bool SetForegroundWindow(HWND)
{
    return true;
}

bool ChangeWindowMessageFilterEx(HWND, UINT, quint32, void*)
{
    return true;
}

} // namespace Platform
