// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

namespace Parlon {

// Connections that answered a request whole and stay open for the next request to the same
// server (HTTP keep-alive), so that a job of thousands of short requests does not open a
// connection for each. A connection the server closes, or that brings data nobody asked for,
// is dropped.
class ConnectionPool final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // An open idle connection to server ("scheme:host:port"), handed over; nullptr for none.
    QTcpSocket *take(const QString &server);
    // The connection kept for server; it becomes the pool's.
    void put(const QString &server, QTcpSocket *socket);

private:
    void drop(QTcpSocket *socket);

    QHash<QString, QList<QPointer<QTcpSocket>>> m_idle;
};

// An HTTP GET or HEAD whose request target is sent exactly as given, byte for byte. The
// toolkit's HTTP client sends a URL's normalised form, in which an address cut inside an
// escape ("...%D0%B") has every "%" re-encoded; the component's requests are cut at a fixed
// length and must reach the server as they were cut. Without a pool, one request per
// connection; with one, a connection that answered whole is kept for the next request, and a
// kept connection that the server closed before answering is replaced once. Redirections are
// handed to the caller as they come; the body is held in memory until it is read.
class RawHttpReply final : public QNetworkReply
{
    Q_OBJECT

public:
    RawHttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 const QByteArray &target, QObject *parent, ConnectionPool *pool = nullptr);
    ~RawHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void openConnection(QTcpSocket *kept);
    void onSocketError(int error);
    // True when the request went out again over a new connection.
    bool retryOnNewConnection();
    bool connectionReusable() const;
    void onConnected();
    void onReadable();
    void onDisconnected();
    void fail(NetworkError error, const QString &text);
    void finish();
    bool parseHead();
    bool parseChunks();

    QTcpSocket *m_socket = nullptr;
    QByteArray m_target;
    QPointer<ConnectionPool> m_pool;
    QString m_server;           // the pool's key of the server
    bool m_keptConnection = false; // the request went over a kept connection
    bool m_closeAfter = false;  // the server said it closes the connection
    QByteArray m_incoming;   // received, not yet parsed
    QByteArray m_body;       // parsed body, not yet read by the caller
    bool m_headDone = false;
    bool m_chunked = false;
    qint64 m_contentLength = -1;
    qint64 m_received = 0;
    qint64 m_chunkLeft = -1; // -1: a chunk size line comes next
    bool m_done = false;
    QTimer m_idle;
};

} // namespace Parlon
