// SPDX-License-Identifier: MIT
#include "httpserver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

constexpr qsizetype MaxHeadSize = 1024 * 1024;      // request line and headers together
constexpr qint64 MaxRequestBody = 1024 * 1024;      // GET bodies are read and thrown away
constexpr qint64 StreamChunk = 256 * 1024;          // a streamed body is written in such pieces
constexpr qint64 StreamHighWater = 1024 * 1024;     // ... while less than this waits in the socket
constexpr int IdleTimeoutMs = 120 * 1000;           // a keep-alive connection without requests

QByteArray httpDate()
{
    // Formatting a date for every answer shows up in profiles; the text changes once a second.
    static qint64 cachedSecond = -1;
    static QByteArray cached;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 second = now.toSecsSinceEpoch();
    if (second != cachedSecond) {
        cachedSecond = second;
        cached = QLocale::c().toString(now, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
    }
    return cached;
}

QByteArray printable(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out;
}

// The index just past the blank line that ends a request head, or -1 when it has not arrived.
// Bare LF line ends are accepted as well as CR LF.
qsizetype headEnd(const QByteArray &buffer)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype lf = buffer.indexOf('\n', from);
        if (lf < 0)
            return -1;
        if (lf + 1 < buffer.size() && buffer.at(lf + 1) == '\n')
            return lf + 2;
        if (lf + 2 < buffer.size() && buffer.at(lf + 1) == '\r' && buffer.at(lf + 2) == '\n')
            return lf + 3;
        from = lf + 1;
    }
}

class ZeroSource final : public BodySource
{
public:
    explicit ZeroSource(qint64 size) : m_size(size) {}
    qint64 size() const override { return m_size; }
    QByteArray read(qint64 offset, qint64 maxSize) const override
    {
        return QByteArray(qMax<qint64>(0, qMin(maxSize, m_size - offset)), '\0');
    }

private:
    qint64 m_size;
};

} // namespace

class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(HttpServer *server, QTcpSocket *socket);

private:
    void readInput();
    void processInput();
    bool takeRequest(HttpRequest *request, int *errorStatus);
    void dispatch(quint64 serial);
    void respond(quint64 serial, HttpResponse response);
    void sendError(int status); // for requests that could not be parsed; closes afterwards
    void writeResponse(HttpResponse response);
    void pumpStream();
    void finishResponse();
    void log(const QByteArray &outcome);

    HttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_idleTimer;
    QByteArray m_input;
    qint64 m_bodyToSkip = 0;

    // the request being answered
    bool m_busy = false;
    bool m_stalled = false;
    quint64 m_serial = 0;
    HttpRequest m_request;
    bool m_keepAlive = true;
    QElapsedTimer m_clock;

    // a streamed body being written
    std::shared_ptr<const BodySource> m_stream;
    qint64 m_streamPosition = 0;
    qint64 m_streamEnd = 0;
    bool m_closeWhenWritten = false;
};

HttpConnection::HttpConnection(HttpServer *server, QTcpSocket *socket)
    : QObject(server)
    , m_server(server)
    , m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(IdleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            m_socket->disconnectFromHost();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readInput);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pumpStream);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // A handler may still answer later; its Responder finds this object gone.
        m_busy = false;
        deleteLater();
    });
    m_idleTimer.start();
    readInput();
}

void HttpConnection::readInput()
{
    m_input += m_socket->readAll();
    if (m_stalled) {
        m_input.clear(); // a stalled connection reads and ignores whatever else comes
        return;
    }
    if (!m_busy)
        m_idleTimer.start();
    processInput();
}

void HttpConnection::processInput()
{
    while (!m_busy && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (m_bodyToSkip > 0) {
            const qint64 n = qMin<qint64>(m_bodyToSkip, m_input.size());
            m_input.remove(0, n);
            m_bodyToSkip -= n;
            if (m_bodyToSkip > 0)
                return;
        }
        // Stray line ends between requests are allowed.
        qsizetype skip = 0;
        while (skip < m_input.size() && (m_input.at(skip) == '\r' || m_input.at(skip) == '\n'))
            ++skip;
        m_input.remove(0, skip);
        if (m_input.isEmpty())
            return;

        HttpRequest request;
        int errorStatus = 0;
        if (!takeRequest(&request, &errorStatus)) {
            if (errorStatus != 0)
                sendError(errorStatus);
            return; // an error, or the head has not fully arrived yet
        }
        m_request = std::move(request);
        m_busy = true;
        m_idleTimer.stop();
        m_clock.start();
        const quint64 serial = ++m_serial;
        const int latency = m_server->m_faults.latencyMs;
        if (latency > 0) {
            QTimer::singleShot(latency, this, [this, serial] { dispatch(serial); });
        } else {
            dispatch(serial);
        }
    }
}

bool HttpConnection::takeRequest(HttpRequest *request, int *errorStatus)
{
    const qsizetype end = headEnd(m_input);
    if (end < 0) {
        if (m_input.size() > MaxHeadSize)
            *errorStatus = 431;
        return false;
    }
    if (end > MaxHeadSize) {
        *errorStatus = 431;
        return false;
    }
    const QByteArray head = m_input.left(end);
    m_input.remove(0, end);

    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        *errorStatus = 400;
        return false;
    }
    request->method = parts.at(0);
    request->target = parts.at(1);
    const QByteArray &version = parts.at(2);
    if (version == "HTTP/1.1") {
        request->minorVersion = 1;
    } else if (version == "HTTP/1.0") {
        request->minorVersion = 0;
    } else {
        *errorStatus = version.startsWith("HTTP/") ? 505 : 400;
        return false;
    }
    const qsizetype question = request->target.indexOf('?');
    request->path = question < 0 ? request->target : request->target.left(question);
    request->query = question < 0 ? QByteArray() : request->target.mid(question + 1);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            *errorStatus = 400;
            return false;
        }
        request->headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }

    if (!request->header("transfer-encoding").isEmpty()) {
        *errorStatus = 501; // no request of this service carries a body
        return false;
    }
    const QByteArray contentLength = request->header("content-length");
    if (!contentLength.isEmpty()) {
        bool ok = false;
        const qint64 length = contentLength.toLongLong(&ok);
        if (!ok || length < 0 || length > MaxRequestBody) {
            *errorStatus = 400;
            return false;
        }
        m_bodyToSkip = length;
    }

    const QByteArray connection = request->header("connection").toLower();
    if (request->minorVersion == 0)
        m_keepAlive = connection.contains("keep-alive");
    else
        m_keepAlive = !connection.contains("close");
    return true;
}

void HttpConnection::dispatch(quint64 serial)
{
    if (serial != m_serial || !m_busy)
        return;
    if (m_server->m_faults.stall) {
        m_stalled = true;
        m_input.clear();
        log("stalled");
        return;
    }
    QPointer<HttpConnection> guard(this);
    m_server->m_handler(m_request, [guard, serial](HttpResponse response) {
        if (guard)
            guard->respond(serial, std::move(response));
    });
}

void HttpConnection::respond(quint64 serial, HttpResponse response)
{
    if (serial != m_serial || !m_busy || m_stalled)
        return; // answered twice, or the connection moved on
    ++m_serial; // a second answer to the same request is ignored

    const FaultPlan &faults = m_server->m_faults;
    if (faults.http500 || faults.http503) {
        const int status = faults.http500 ? 500 : 503;
        response = HttpResponse::html(
            status, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + QByteArray::number(status) + ' '
                        + reasonPhrase(status) + "</title></head><body><h1>" + QByteArray::number(status) + ' '
                        + reasonPhrase(status) + "</h1><p>The service could not answer this request.</p></body></html>\n");
        if (status == 503)
            response.addHeader("Retry-After", "1");
    }
    if (faults.empty) {
        response.body.clear();
        response.stream.reset();
    } else if (faults.malformed) {
        if (response.stream) {
            response.stream = std::make_shared<ZeroSource>(response.stream->size());
        } else {
            response.body = malformedBody(response.kind, response.body);
        }
    }
    writeResponse(std::move(response));
}

void HttpConnection::sendError(int status)
{
    m_request = HttpRequest();
    m_request.method = "-";
    m_request.target = "-";
    m_busy = true;
    m_keepAlive = false;
    m_clock.start();
    writeResponse(HttpResponse::html(status, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
                                                 + reasonPhrase(status) + "</title></head><body><h1>"
                                                 + reasonPhrase(status) + "</h1></body></html>\n"));
}

void HttpConnection::writeResponse(HttpResponse response)
{
    const bool head = m_request.isHead();
    const qint64 length = response.contentLength();
    const bool drop = m_server->m_faults.drop;

    QByteArray out;
    out.reserve(256 + (response.stream || head ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Date: " + httpDate() + "\r\n";
    out += "Server: parlon-service\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";

    qint64 bodyBytes = head ? 0 : length;
    if (drop) {
        // Close halfway through the body; a body of nothing is cut inside the head instead, so
        // that the client never sees a complete answer.
        bodyBytes = bodyBytes / 2;
        if (bodyBytes == 0)
            out.truncate(out.size() / 2);
        m_closeWhenWritten = true;
    } else {
        m_closeWhenWritten = !m_keepAlive;
    }

    log(QByteArray::number(response.status) + ' ' + QByteArray::number(bodyBytes) + (drop ? " dropped" : ""));

    if (bodyBytes > 0 && !response.stream)
        out += QByteArrayView(response.body).first(bodyBytes);
    m_socket->write(out);

    if (bodyBytes > 0 && response.stream) {
        m_stream = response.stream;
        m_streamPosition = 0;
        m_streamEnd = bodyBytes;
        pumpStream();
        return;
    }
    finishResponse();
}

void HttpConnection::pumpStream()
{
    if (!m_stream)
        return;
    while (m_streamPosition < m_streamEnd && m_socket->bytesToWrite() < StreamHighWater) {
        const QByteArray piece = m_stream->read(m_streamPosition, qMin(StreamChunk, m_streamEnd - m_streamPosition));
        if (piece.isEmpty())
            break; // the source ran short; the client will see a truncated body
        m_socket->write(piece);
        m_streamPosition += piece.size();
    }
    if (m_streamPosition >= m_streamEnd) {
        m_stream.reset();
        finishResponse();
    }
}

void HttpConnection::finishResponse()
{
    m_busy = false;
    if (m_closeWhenWritten) {
        m_socket->disconnectFromHost();
        return;
    }
    m_idleTimer.start();
    if (!m_input.isEmpty()) {
        // Pipelined requests wait in the buffer; take the next one from the event loop rather
        // than recursing from inside a handler's answer.
        QMetaObject::invokeMethod(this, &HttpConnection::processInput, Qt::QueuedConnection);
    }
}

void HttpConnection::log(const QByteArray &outcome)
{
    if (!m_server->m_logger)
        return;
    m_server->m_logger(printable(m_request.method) + ' ' + printable(m_request.target) + ' ' + outcome + ' '
                       + QByteArray::number(m_clock.elapsed()) + "ms");
}

HttpServer::HttpServer(Handler handler, const FaultPlan &faults, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_faults(faults)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

HttpServer::~HttpServer() = default;

void HttpServer::setLogger(Logger logger)
{
    m_logger = std::move(logger);
}

bool HttpServer::listen(quint16 port)
{
    return m_listener->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return m_listener->serverPort();
}

QString HttpServer::errorString() const
{
    return m_listener->errorString();
}

void HttpServer::close()
{
    m_listener->close();
    const auto connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections)
        delete connection;
}

void HttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection())
        new HttpConnection(this, socket);
}

} // namespace ParlonService

#include "httpserver.moc"
