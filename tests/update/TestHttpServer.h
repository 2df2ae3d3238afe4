// SPDX-License-Identifier: MIT
// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests, plain or TLS (the tests' own
// certificate in keys/), serving fixed answers per path and the misbehaviours a hostile or
// broken server shows: redirects, a body that drips, one that never ends, one shorter than
// it claims.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QTcpServer>
#include <QUrl>

#include <memory>

class QTcpSocket;

struct TestRoute
{
    int status = 200;
    QByteArray body;
    // For 3xx answers.
    QByteArray location;
    // Sends the body one byte per this many milliseconds.
    int dripMs = 0;
    // Sends data for ever (no Content-Length).
    bool endless = false;
    // Claims this Content-Length but sends the body and closes; -1: the body's length.
    qint64 claimedLength = -1;

    static TestRoute of(int status, const QByteArray& body)
    {
        TestRoute r;
        r.status = status;
        r.body = body;
        return r;
    }
};

class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit TestHttpServer(bool tls = false, QObject* parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    // http(s)://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    // Answers for a path (the query string is ignored, as a file server does).
    void setRoute(const QString& path, const TestRoute& route);
    // Serves every file of dir under "/<prefix><name>".
    void serveFolder(const QString& prefix, const QString& dir);
    int hits(const QString& path) const { return m_hits.value(path); }

    // The certificate the TLS server shows, for the client to trust.
    static QSslCertificate certificate();

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    bool m_tls;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, TestRoute> m_routes;
    QHash<QString, QString> m_folders;
    QHash<QString, int> m_hits;
};
