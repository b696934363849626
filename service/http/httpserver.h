// SPDX-License-Identifier: MIT
#pragma once

#include "faults.h"
#include "httpmessage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;

namespace ParlonService {

class HttpConnection;

// A small HTTP/1.1 server for the loopback interface: keep-alive, pipelined requests answered in
// order, HEAD, bodies with Content-Length that may be streamed, and the transport faults of a
// FaultPlan. Handlers run on the thread of the server and answer through the Responder they are
// given, at once or later; an answer for a connection that has gone away is dropped.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using Responder = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest &, Responder)>;
    using Logger = std::function<void(const QByteArray &line)>;

    HttpServer(Handler handler, const FaultPlan &faults, QObject *parent = nullptr);
    ~HttpServer() override;

    // One line per request: method, target as received, status, body bytes sent, milliseconds.
    void setLogger(Logger logger);

    // Listens on 127.0.0.1 only; port 0 lets the system pick a free port.
    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

    // Stops listening and closes every connection.
    void close();

private:
    friend class HttpConnection;
    void acceptConnections();

    Handler m_handler;
    FaultPlan m_faults;
    Logger m_logger;
    QTcpServer *m_listener;
};

} // namespace ParlonService
