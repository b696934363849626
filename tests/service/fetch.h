// SPDX-License-Identifier: MIT
#pragma once

// Fetches from a service for a test: through the toolkit's network access, or byte for byte
// over a socket of its own.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    qint64 elapsedMs = 0;
    bool finished = false;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    QString text() const { return QString::fromUtf8(body); }
};

// A GET (or another verb) through QNetworkAccessManager, waiting at most timeoutMs.
inline Fetched fetch(QNetworkAccessManager &network, const QUrl &url, const QByteArray &verb = "GET",
                     int timeoutMs = 20000, const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QElapsedTimer clock;
    clock.start();
    // A custom "HEAD" would make the manager wait for a body.
    QNetworkReply *reply = verb == "HEAD" ? network.head(request) : network.sendCustomRequest(request, verb);
    QSignalSpy done(reply, &QNetworkReply::finished);
    Fetched result;
    result.finished = done.wait(timeoutMs) || reply->isFinished();
    result.elapsedMs = clock.elapsed();
    if (!result.finished) {
        reply->abort();
    }
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

// A GET with the target sent byte for byte as given (QUrl would mend a cut escape first), over a
// socket of its own; the answer must carry a Content-Length.
inline Fetched rawFetch(quint16 port, const QByteArray &target, int timeoutMs = 20000)
{
    Fetched result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return result;
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(timeoutMs))
        received += socket.readAll();
    received += socket.readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return result;
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    result.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        result.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    result.contentType = result.header("Content-Type");
    result.body = received.mid(headEnd + 4);
    result.finished = result.body.size() == result.header("Content-Length").toLongLong();
    return result;
}
