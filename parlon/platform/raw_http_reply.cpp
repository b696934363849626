// SPDX-License-Identifier: MIT
#include "raw_http_reply_p.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

using namespace Qt::StringLiterals;

namespace Parlon {

namespace {

QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::ProtocolInvalidOperationError;
    }
}

} // namespace

// At most this many idle connections are kept per server: as many as reads go to one host.
constexpr int KeptPerServer = 8;

QTcpSocket *ConnectionPool::take(const QString &server)
{
    QList<QPointer<QTcpSocket>> &idle = m_idle[server];
    while (!idle.isEmpty()) {
        QTcpSocket *socket = idle.takeLast();
        if (!socket)
            continue;
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        drop(socket);
    }
    return nullptr;
}

void ConnectionPool::put(const QString &server, QTcpSocket *socket)
{
    QList<QPointer<QTcpSocket>> &idle = m_idle[server];
    idle.removeAll(nullptr);
    if (idle.size() >= KeptPerServer || socket->state() != QAbstractSocket::ConnectedState) {
        drop(socket);
        return;
    }
    socket->setParent(this);
    // An idle connection that closes, fails or brings unasked data is of no more use.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    idle.append(socket);
}

void ConnectionPool::drop(QTcpSocket *socket)
{
    socket->disconnect(this);
    for (QList<QPointer<QTcpSocket>> &idle : m_idle)
        idle.removeAll(socket);
    socket->abort();
    socket->deleteLater();
}

RawHttpReply::RawHttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                           const QByteArray &target, QObject *parent, ConnectionPool *pool)
    : QNetworkReply(parent)
    , m_target(target)
    , m_pool(operation == QNetworkAccessManager::GetOperation ? pool : nullptr)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const QUrl url = request.url();
    m_server = url.scheme() + u':' + url.host() + u':' + QString::number(url.port(url.scheme() == "https"_L1 ? 443 : 80));
    const int timeout = request.transferTimeout();
    if (timeout > 0) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(timeout);
        connect(&m_idle, &QTimer::timeout, this, [this] { fail(TimeoutError, u"No data arrived in time."_s); });
        m_idle.start();
    }
    openConnection(m_pool ? m_pool->take(m_server) : nullptr);
}

void RawHttpReply::openConnection(QTcpSocket *kept)
{
    const QUrl url = request().url();
    const bool secure = url.scheme() == "https"_L1;
    m_keptConnection = kept != nullptr;
    m_socket = kept ? kept : secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &RawHttpReply::onReadable);
    connect(m_socket, &QTcpSocket::disconnected, this, &RawHttpReply::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { onSocketError(int(error)); });
    if (kept) {
        onConnected();
        return;
    }
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket)) {
        connect(ssl, &QSslSocket::encrypted, this, &RawHttpReply::onConnected);
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(m_socket, &QTcpSocket::connected, this, &RawHttpReply::onConnected);
        m_socket->connectToHost(url.host(), port);
    }
}

void RawHttpReply::onSocketError(int socketError)
{
    const auto error = QAbstractSocket::SocketError(socketError);
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // told by disconnected(), which knows whether the answer was whole
    if (retryOnNewConnection())
        return;
    const NetworkError mapped = error == QAbstractSocket::ConnectionRefusedError ? ConnectionRefusedError
            : error == QAbstractSocket::HostNotFoundError                       ? HostNotFoundError
            : error == QAbstractSocket::SocketTimeoutError                      ? TimeoutError
            : error == QAbstractSocket::SslHandshakeFailedError                 ? SslHandshakeFailedError
                                                                                : UnknownNetworkError;
    fail(mapped, m_socket->errorString());
}

bool RawHttpReply::retryOnNewConnection()
{
    // A kept connection may have been closed by the server just as the request went out;
    // nothing of the answer came, so the request is sent again, once, on a new connection.
    if (m_done || !m_keptConnection || m_headDone || !m_incoming.isEmpty())
        return false;
    QTcpSocket *old = std::exchange(m_socket, nullptr);
    old->disconnect(this);
    old->abort();
    old->deleteLater();
    openConnection(nullptr);
    return true;
}

RawHttpReply::~RawHttpReply() = default;

void RawHttpReply::onConnected()
{
    const QUrl address = url();
    QByteArray head = (operation() == QNetworkAccessManager::HeadOperation ? "HEAD " : "GET ") + m_target
            + " HTTP/1.1\r\nHost: " + address.host(QUrl::FullyEncoded).toLatin1();
    if (address.port() >= 0)
        head += ':' + QByteArray::number(address.port());
    head += m_pool ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n";
    const QNetworkRequest req = request();
    if (!req.hasRawHeader("Accept-Encoding"))
        head += "Accept-Encoding: identity\r\n";
    if (!req.hasRawHeader("User-Agent"))
        head += "User-Agent: Parlon\r\n";
    for (const QByteArray &name : req.rawHeaderList())
        head += name + ": " + req.rawHeader(name) + "\r\n";
    head += "\r\n";
    m_socket->write(head);
}

bool RawHttpReply::parseHead()
{
    const qsizetype end = m_incoming.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = m_incoming.left(end).split('\n');
    m_incoming.remove(0, end + 4);
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    // Only an HTTP/1.1 server keeps a connection open without being told it may.
    if (status.value(0) != "HTTP/1.1")
        m_closeAfter = true;
    bool ok = false;
    const int code = status.value(1).toInt(&ok);
    if (!status.value(0).startsWith("HTTP/") || !ok) {
        fail(ProtocolFailure, u"The server's answer is not HTTP."_s);
        return false;
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 lines.value(0).trimmed().split(' ').mid(2).join(' '));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        const QByteArray lower = name.toLower();
        if (lower == "content-length")
            m_contentLength = value.toLongLong();
        else if (lower == "transfer-encoding" && value.toLower().contains("chunked"))
            m_chunked = true;
        else if (lower == "connection" && value.toLower().contains("close"))
            m_closeAfter = true;
        else if (lower == "location")
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, url().resolved(QUrl::fromEncoded(value)));
        setRawHeader(name, hasRawHeader(name) ? rawHeader(name) + ", " + value : value);
    }
    m_headDone = true;
    Q_EMIT metaDataChanged();
    if (operation() == QNetworkAccessManager::HeadOperation || code == 204 || code == 304 || m_contentLength == 0)
        finish();
    return true;
}

bool RawHttpReply::parseChunks()
{
    while (!m_incoming.isEmpty()) {
        if (m_chunkLeft < 0) {
            const qsizetype lineEnd = m_incoming.indexOf("\r\n");
            if (lineEnd < 0)
                return true;
            bool ok = false;
            const qint64 size = m_incoming.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(ProtocolFailure, u"The server's answer is damaged."_s);
                return false;
            }
            m_incoming.remove(0, lineEnd + 2);
            if (size == 0) {
                // The last chunk; the connection can be kept only when the empty trailer
                // has come with it.
                if (m_incoming == "\r\n") {
                    m_incoming.clear();
                    m_chunkLeft = -2;
                }
                finish();
                return false;
            }
            m_chunkLeft = size;
        }
        const qsizetype taken = qsizetype(qMin<qint64>(m_chunkLeft, m_incoming.size()));
        m_body += m_incoming.left(taken);
        m_received += taken;
        m_incoming.remove(0, taken);
        m_chunkLeft -= taken;
        if (m_chunkLeft == 0) {
            if (m_incoming.size() < 2) {
                m_chunkLeft = 0;
                return true;
            }
            m_incoming.remove(0, 2);
            m_chunkLeft = -1;
        }
    }
    return true;
}

void RawHttpReply::onReadable()
{
    if (m_done)
        return;
    m_incoming += m_socket->readAll();
    if (m_idle.interval() > 0)
        m_idle.start();
    if (!m_headDone && !parseHead())
        return;
    if (m_done)
        return;
    const qint64 before = m_received;
    if (m_chunked) {
        if (m_chunkLeft == 0 && m_incoming.size() >= 2) {
            m_incoming.remove(0, 2);
            m_chunkLeft = -1;
        }
        parseChunks();
    } else {
        m_body += m_incoming;
        m_received += m_incoming.size();
        m_incoming.clear();
    }
    if (m_received != before) {
        Q_EMIT downloadProgress(m_received, m_contentLength);
        Q_EMIT readyRead();
    }
    if (!m_done && !m_chunked && m_contentLength >= 0 && m_received >= m_contentLength)
        finish();
}

void RawHttpReply::onDisconnected()
{
    if (m_done)
        return;
    onReadable();
    if (retryOnNewConnection())
        return;
    if (m_done)
        return;
    if (m_headDone && !m_chunked && m_contentLength < 0)
        finish(); // the body ran until the connection closed
    else
        fail(RemoteHostClosedError, u"The connection closed before the answer was whole."_s);
}

bool RawHttpReply::connectionReusable() const
{
    // The answer must have ended where its framing says, with nothing after it.
    if (!m_pool || m_closeAfter || !m_headDone || !m_incoming.isEmpty())
        return false;
    if (m_chunked)
        return m_chunkLeft == -2;
    return m_contentLength >= 0 && m_received == m_contentLength;
}

void RawHttpReply::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    m_socket->disconnect(this);
    if (connectionReusable()) {
        m_pool->put(m_server, std::exchange(m_socket, nullptr));
    } else {
        m_socket->abort();
    }
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const NetworkError error = errorOfStatus(status);
        setError(error, attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        Q_EMIT errorOccurred(error);
    }
    setFinished(true);
    Q_EMIT finished();
}

void RawHttpReply::fail(NetworkError error, const QString &text)
{
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    setError(error, text);
    Q_EMIT errorOccurred(error);
    setFinished(true);
    Q_EMIT finished();
}

void RawHttpReply::abort()
{
    fail(OperationCanceledError, u"Operation canceled"_s);
}

qint64 RawHttpReply::bytesAvailable() const
{
    return m_body.size() + QNetworkReply::bytesAvailable();
}

qint64 RawHttpReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, m_body.size());
    if (n == 0)
        return m_done ? -1 : 0;
    memcpy(data, m_body.constData(), size_t(n));
    m_body.remove(0, qsizetype(n));
    return n;
}

} // namespace Parlon
