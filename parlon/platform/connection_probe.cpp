// SPDX-License-Identifier: MIT
#include "connection_probe.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace Parlon {

ConnectionProbe::ConnectionProbe(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(false, u"The address did not answer in time."_s); });
}

ConnectionProbe::~ConnectionProbe()
{
    if (QNetworkReply *reply = m_reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ConnectionProbe::start(const QUrl &address, int timeoutMs)
{
    if (m_started)
        return;
    m_started = true;
    if (!m_manager || !address.isValid() || address.host().isEmpty()) {
        // Reported from the event loop like every other ending.
        QMetaObject::invokeMethod(this, [this] { finish(false, u"No address to test."_s); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A HEAD request: the answer ends with its headers, so the test never has to stop a reply
    // that is still delivering (stopping one whose failure is already on its way reports that
    // reply's error twice).
    // Over connections of its own: those of the component's network access may all be held
    // by reads that the host is slow to answer, and a test queued behind them would take a
    // slow host for a lost one.
    m_connections = new QNetworkAccessManager(this);
    m_connections->setProxy(m_manager->proxy());
    QNetworkReply *reply = m_connections->head(request);
    m_reply = reply;
    // The host taking the request counts, and so does any answer, a failure page included: a
    // service that is reachable but slow to answer is not a lost connection.
    connect(reply, &QNetworkReply::requestSent, this, [this] { finish(true, {}); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        finish(answered, answered ? QString() : reply->errorString());
    });
    // The manager going away (with its component) ends the test as well.
    connect(m_manager, &QObject::destroyed, this, [this] { finish(false, u"The network access is gone."_s); });
    m_timeout.start(timeoutMs > 0 ? timeoutMs : 10000);
}

void ConnectionProbe::finish(bool answered, const QString &errorText)
{
    if (m_finished)
        return;
    m_finished = true;
    m_answered = answered;
    m_errorText = errorText;
    m_timeout.stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        // A reply that has its answer on the way is left to end on its own: stopping it then
        // would report its error twice. One that got nothing is stopped.
        if (reply->isRunning() && !answered)
            reply->abort();
        reply->deleteLater();
    }
    Q_EMIT finished();
}

} // namespace Parlon
