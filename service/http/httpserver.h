// SPDX-License-Identifier: MIT
#pragma once

#include "faults.h"
#include "httpmessage.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;

namespace ParlonService {

class HttpConnection;

// What one server allows its clients. The limits keep a client that sends without reading, or
// reads nothing at all, or opens connections without end, from taking the service's memory or
// its connections from everyone else.
struct HttpServerLimits
{
    int maxConnections = 256;           // beyond this, a new connection is answered 503 and closed
    int idleTimeoutMs = 120 * 1000;     // a connection without a request, or whose answer does not move
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    qsizetype maxLogTarget = 512;       // the request log's target is cut beyond this
};

// A small HTTP/1.1 server: keep-alive, pipelined requests answered in order, HEAD, bodies with
// Content-Length or in chunks (both within maxBodyBytes), answers that may be streamed or compressed with gzip, and the transport faults
// of a FaultPlan. While a request is being answered nothing more is read from its connection, so
// a client that sends without reading is held back by its own socket. Handlers run on the
// thread of the server and answer through the Responder they are given, at once or later; an
// answer for a connection that has gone away is dropped.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using Responder = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest &, Responder)>;
    using Logger = std::function<void(const QByteArray &line)>;

    HttpServer(Handler handler, const FaultPlan &faults, const HttpServerLimits &limits = {},
               QObject *parent = nullptr);
    ~HttpServer() override;

    // One line per request: method, target as received (the values of textKeys replaced by their
    // length unless empty), status, body bytes sent, milliseconds.
    void setLogger(Logger logger, const QList<QByteArray> &textKeys = {});

    // Port 0 lets the system pick a free port.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;
    int connectionCount() const { return m_connections; }
    // Requests received whose answers have not been written yet.
    int requestsInProgress() const { return m_requestsInProgress; }

    // Stops listening and closes every connection.
    void close();

Q_SIGNALS:
    // A complete request arrived (before its handler runs).
    void requestReceived();
    // A request's answer was written, or its connection went away before that.
    void requestEnded();

private:
    friend class HttpConnection;
    void acceptConnections();

    Handler m_handler;
    FaultPlan m_faults;
    HttpServerLimits m_limits;
    Logger m_logger;
    QList<QByteArray> m_logTextKeys;
    QTcpServer *m_listener;
    int m_connections = 0;
    int m_requestsInProgress = 0;
};

} // namespace ParlonService
