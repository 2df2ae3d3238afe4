// SPDX-License-Identifier: MIT
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

QString keysDir()
{
    return QStringLiteral(QUORREL_TEST_KEYS);
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(bool tls, QObject* parent)
    : QObject(parent)
    , m_tls(tls)
{
}

TestHttpServer::~TestHttpServer() = default;

QSslCertificate TestHttpServer::certificate()
{
    QFile file(keysDir() + QStringLiteral("/localhost-tls-cert.pem"));
    file.open(QIODevice::ReadOnly);
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

bool TestHttpServer::listen()
{
    if (m_tls) {
        auto server = std::make_unique<QSslServer>();
        QFile keyFile(keysDir() + QStringLiteral("/localhost-tls-key.pem"));
        keyFile.open(QIODevice::ReadOnly);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(certificate());
        conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(conf);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // Loopback only.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    auto take = [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    };
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, take);
    return true;
}

QUrl TestHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server->serverPort())
                    .arg(path));
}

void TestHttpServer::setRoute(const QString& path, const TestRoute& route)
{
    m_routes.insert(path, route);
}

void TestHttpServer::serveFolder(const QString& prefix, const QString& dir)
{
    m_folders.insert(prefix, dir);
}

void TestHttpServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
        const QString target = QString::fromLatin1(requestLine.value(1));
        answer(socket,
            target.left(
                target.indexOf(QLatin1Char('?')) < 0 ? target.size() : target.indexOf(QLatin1Char('?'))));
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TestHttpServer::answer(QTcpSocket* socket, const QString& path)
{
    m_hits[path] += 1;
    TestRoute route;
    if (m_routes.contains(path)) {
        route = m_routes.value(path);
    } else {
        route.status = 404;
        for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
            if (!path.startsWith(it.key()))
                continue;
            QFile file(QDir(it.value()).filePath(path.mid(it.key().size())));
            if (file.open(QIODevice::ReadOnly)) {
                route.status = 200;
                route.body = file.readAll();
            }
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    if (!route.location.isEmpty())
        head += "Location: " + route.location + "\r\n";
    if (!route.endless)
        head += "Content-Length: "
            + QByteArray::number(route.claimedLength >= 0 ? route.claimedLength : route.body.size()) + "\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    socket->write(head);

    if (route.endless) {
        const QByteArray chunk(64 * 1024, 'x');
        auto more = [socket, chunk] {
            if (socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    if (route.dripMs > 0) {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = route.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, 1));
            ++*sent;
        });
        timer->start(route.dripMs);
        return;
    }
    socket->write(route.body);
    socket->disconnectFromHost();
}
