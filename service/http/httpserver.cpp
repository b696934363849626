// SPDX-License-Identifier: MIT
#include "httpserver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

constexpr qsizetype MaxHeadSize = 64 * 1024;         // request line and headers together
constexpr qint64 SocketReadBuffer = 64 * 1024;       // what the socket may hold that nobody has read
constexpr qint64 StreamChunk = 256 * 1024;           // a streamed body is written in such pieces
constexpr qint64 StreamHighWater = 1024 * 1024;      // ... while less than this waits in the socket
constexpr qsizetype SmallestCompressedBody = 1024;   // below this, gzip saves less than it costs
constexpr int RefusalLingerMs = 5000;                // how long a refused client has to read its 503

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

bool acceptsGzip(const QByteArray &acceptEncoding)
{
    for (const QByteArray &item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.first().trimmed().toLower();
        if (coding != "gzip" && coding != "x-gzip")
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed().toLower();
            if (parameter.startsWith("q=") && parameter.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

bool isCompressible(const QByteArray &contentType)
{
    return contentType.startsWith("text/") || contentType.contains("json") || contentType.contains("javascript");
}

std::optional<QByteArray> gzip(const QByteArray &data)
{
    z_stream stream = {};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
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
    ~HttpConnection() override;

private:
    void readInput();
    void processInput();
    void onIdle();
    void dispatch(quint64 serial);
    void respond(quint64 serial, HttpResponse response);
    void sendError(int status); // for requests that could not be parsed; closes afterwards
    void writeResponse(HttpResponse response);
    void pumpStream();
    void finishResponse();
    void log(const QByteArray &outcome);
    // A request counts as in progress from its arrival until its answer has been written (or
    // its connection is gone); the server's count keeps an idle exit from cutting it short.
    void setBusy(bool busy);

    HttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_idleTimer;
    QByteArray m_input; // read from the socket, not yet taken; only read while no answer is pending

    // the request being read or answered
    bool m_readingBody = false;
    qint64 m_bodyRemaining = 0;
    std::optional<ChunkedBodyDecoder> m_chunks; // while a chunked body is read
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
    bool m_awaitingFlush = false;
};

HttpConnection::HttpConnection(HttpServer *server, QTcpSocket *socket)
    : QObject(server)
    , m_server(server)
    , m_socket(socket)
{
    ++m_server->m_connections;
    m_socket->setParent(this);
    m_socket->setReadBufferSize(SocketReadBuffer);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_server->m_limits.idleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &HttpConnection::onIdle);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readInput);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        m_idleTimer.start(); // the client is reading: the answer makes progress
        if (m_stream) {
            pumpStream();
        } else if (m_awaitingFlush && m_socket->bytesToWrite() == 0) {
            m_awaitingFlush = false;
            finishResponse();
        }
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // A handler may still answer later; its Responder finds this object gone.
        setBusy(false);
        deleteLater();
    });
    m_idleTimer.start();
    readInput();
}

HttpConnection::~HttpConnection()
{
    setBusy(false);
    --m_server->m_connections;
}

void HttpConnection::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_server->m_requestsInProgress += busy ? 1 : -1;
    if (!busy)
        Q_EMIT m_server->requestEnded();
}

void HttpConnection::onIdle()
{
    // A handler still at work (a long translation) keeps its connection: the engines have their
    // own limits. An answer that the client does not take, or a connection without a request,
    // is given up.
    if (m_busy && !m_stalled && m_socket->bytesToWrite() == 0 && !m_stream) {
        m_idleTimer.start();
        return;
    }
    if (m_busy && m_stalled) {
        m_idleTimer.start(); // the stall fault keeps its connections on purpose
        return;
    }
    m_socket->abort();
}

void HttpConnection::readInput()
{
    if (m_stalled) {
        m_socket->readAll(); // a stalled connection reads and ignores whatever else comes
        return;
    }
    if (m_busy)
        return; // the rest waits in the socket, whose buffer is bounded, until the answer is out
    const QByteArray received = m_socket->readAll();
    if (received.isEmpty())
        return;
    m_input += received;
    m_idleTimer.start();
    processInput();
}

void HttpConnection::processInput()
{
    const HttpServerLimits &limits = m_server->m_limits;
    while (!m_busy && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (m_input.size() < SocketReadBuffer)
            m_input += m_socket->readAll(); // what waited while the previous answer was pending

        if (!m_readingBody) {
            // Stray line ends between requests are allowed.
            qsizetype skip = 0;
            while (skip < m_input.size() && (m_input.at(skip) == '\r' || m_input.at(skip) == '\n'))
                ++skip;
            m_input.remove(0, skip);
            if (m_input.isEmpty())
                return;
            const qsizetype end = headEnd(m_input);
            if (end < 0 || end > MaxHeadSize) {
                if (end > MaxHeadSize || m_input.size() > MaxHeadSize)
                    sendError(431);
                return; // or the head has not fully arrived yet
            }
            HttpRequest request;
            qint64 bodyLength = 0;
            bool chunked = false;
            const int status = parseRequestHead(QByteArrayView(m_input).first(end), limits.maxBodyBytes, &request,
                                                &bodyLength, &chunked);
            m_input.remove(0, end);
            if (status != 0) {
                m_request = std::move(request);
                sendError(status);
                return;
            }
            m_request = std::move(request);
            m_readingBody = true;
            m_bodyRemaining = bodyLength;
            m_request.body.reserve(bodyLength);
            if (chunked)
                m_chunks.emplace(limits.maxBodyBytes);
            if ((bodyLength > m_input.size() || (chunked && m_input.isEmpty()))
                && m_request.header("expect").toLower() == "100-continue")
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }

        if (m_chunks) {
            switch (m_chunks->feed(m_input, m_request.body)) {
            case ChunkedBodyDecoder::Status::NeedMore:
                return;
            case ChunkedBodyDecoder::Status::Malformed:
                m_chunks.reset();
                sendError(400);
                return;
            case ChunkedBodyDecoder::Status::TooLarge:
                m_chunks.reset();
                sendError(413);
                return;
            case ChunkedBodyDecoder::Status::Done:
                m_chunks.reset();
                break;
            }
        }
        const qint64 take = qMin<qint64>(m_bodyRemaining, m_input.size());
        m_request.body += QByteArrayView(m_input).first(take);
        m_input.remove(0, take);
        m_bodyRemaining -= take;
        if (m_bodyRemaining > 0)
            return; // the rest of the body has not arrived yet
        m_readingBody = false;

        const QByteArray connection = m_request.header("connection").toLower();
        if (m_request.minorVersion == 0)
            m_keepAlive = connection.contains("keep-alive");
        else
            m_keepAlive = !connection.contains("close");
        setBusy(true);
        m_clock.start();
        const quint64 serial = ++m_serial;
        Q_EMIT m_server->requestReceived();
        const int latency = m_server->m_faults.latencyMs;
        if (latency > 0) {
            QTimer::singleShot(latency, this, [this, serial] { dispatch(serial); });
        } else {
            dispatch(serial);
        }
    }
}

void HttpConnection::dispatch(quint64 serial)
{
    if (serial != m_serial || !m_busy)
        return;
    if (m_server->m_faults.stall) {
        m_stalled = true;
        m_input.clear();
        log("stalled");
        readInput();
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
    m_request.method = m_request.method.isEmpty() ? QByteArray("-") : m_request.method;
    m_request.target = m_request.target.isEmpty() ? QByteArray("-") : m_request.target;
    m_request.headers.clear(); // nothing of a refused head shapes the answer
    setBusy(true);
    m_readingBody = false;
    m_keepAlive = false;
    m_input.clear();
    m_clock.start();
    writeResponse(HttpResponse::html(status, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
                                                 + reasonPhrase(status) + "</title></head><body><h1>"
                                                 + reasonPhrase(status) + "</h1></body></html>\n"));
}

void HttpConnection::writeResponse(HttpResponse response)
{
    const bool head = m_request.isHead();
    const bool drop = m_server->m_faults.drop;

    const bool compressible = !response.stream && isCompressible(response.contentType);
    if (compressible && response.body.size() >= SmallestCompressedBody && acceptsGzip(m_request.header("accept-encoding"))) {
        if (std::optional<QByteArray> packed = gzip(response.body)) {
            response.body = std::move(*packed);
            response.addHeader("Content-Encoding", "gzip");
        }
    }
    if (compressible)
        response.addHeader("Vary", "Accept-Encoding");
    const qint64 length = response.contentLength();

    QByteArray out;
    out.reserve(256 + (response.stream || head ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Date: " + httpDate() + "\r\n";
    out += "Server: parlon-service\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    if (response.status != 204)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";

    qint64 bodyBytes = head || response.status == 204 ? 0 : length;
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
    m_idleTimer.start();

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
    if (m_closeWhenWritten) {
        // Stays busy: nothing more is read, and the idle limit ends a client that never takes
        // the rest of the answer.
        m_socket->disconnectFromHost();
        return;
    }
    if (m_socket->bytesToWrite() > 0) {
        // The next request is read only once this answer has left for the system's buffers, so
        // that a client that sends without reading cannot pile answers up here.
        m_awaitingFlush = true;
        return;
    }
    setBusy(false);
    m_idleTimer.start();
    // Pipelined requests wait in the buffers; take the next one from the event loop rather than
    // recursing from inside a handler's answer.
    QMetaObject::invokeMethod(this, &HttpConnection::processInput, Qt::QueuedConnection);
}

void HttpConnection::log(const QByteArray &outcome)
{
    if (!m_server->m_logger)
        return;
    const QByteArray target = targetForLog(m_request.target, m_server->m_logTextKeys, m_server->m_limits.maxLogTarget);
    m_server->m_logger(printable(m_request.method.left(32)) + ' ' + printable(target) + ' ' + outcome + ' '
                       + QByteArray::number(m_clock.elapsed()) + "ms");
}

HttpServer::HttpServer(Handler handler, const FaultPlan &faults, const HttpServerLimits &limits, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_faults(faults)
    , m_limits(limits)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

HttpServer::~HttpServer()
{
    close();
}

void HttpServer::setLogger(Logger logger, const QList<QByteArray> &textKeys)
{
    m_logger = std::move(logger);
    m_logTextKeys = textKeys;
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_listener->listen(address, port);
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
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        if (m_connections < m_limits.maxConnections) {
            new HttpConnection(this, socket);
            continue;
        }
        // Full: say so at once and close, rather than leaving the client waiting in a queue.
        socket->setParent(this);
        static const QByteArray body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Service Unavailable"
                                       "</title></head><body><h1>Service Unavailable</h1><p>Too many connections are "
                                       "open; try again shortly.</p></body></html>\n";
        socket->write("HTTP/1.1 503 Service Unavailable\r\nDate: " + httpDate()
                      + "\r\nServer: parlon-service\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            continue;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(RefusalLingerMs, socket, [socket] { socket->abort(); });
        if (m_logger)
            m_logger("- - 503 refused: " + QByteArray::number(m_connections) + " connections open");
    }
}

} // namespace ParlonService

#include "httpserver.moc"
