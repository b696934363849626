// SPDX-License-Identifier: MIT
#include "network_access.h"

#include "raw_http_reply_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace Parlon::NetworkAccess {

namespace {

// An address whose request target must be sent as written carries it in its fragment, which
// is never sent and which the toolkit keeps as it is given; the manager takes it out again.
constexpr QByteArrayView RawTargetMark = "parlon-raw-target=";

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

class Manager final : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        const QByteArray fragment = request.url().fragment(QUrl::FullyEncoded).toLatin1();
        const bool rawTarget = fragment.startsWith(RawTargetMark);
        if (!rawTarget && isServiceAnswer(operation, request))
            return new RawHttpReply(operation, request, requestTarget(request.url()), this, &m_connections);
        if (!rawTarget)
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        QNetworkRequest plain = request;
        QUrl url = request.url();
        url.setFragment(QString());
        plain.setUrl(url);
        const QString scheme = url.scheme();
        if ((operation != GetOperation && operation != HeadOperation)
            || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
            return QNetworkAccessManager::createRequest(operation, plain, outgoingData);
        const QByteArray target = QByteArray::fromPercentEncoding(fragment.mid(RawTargetMark.size()));
        return new RawHttpReply(operation, plain, target, this,
                                isServiceAnswer(operation, request) ? &m_connections : nullptr);
    }

private:
    static bool isServiceAnswer(Operation operation, const QNetworkRequest &request)
    {
        const QString scheme = request.url().scheme();
        return operation == GetOperation && request.attribute(ServiceAnswerAttribute).toBool()
                && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"));
    }

    static QByteArray requestTarget(const QUrl &url)
    {
        const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        return target.startsWith('/') ? target : '/' + target;
    }

    ConnectionPool m_connections{this};
};

} // namespace

QUrl addressUrl(const QString &address)
{
    // A "%" that begins no escape: the toolkit would re-encode every "%" of the address.
    QString repaired;
    bool broken = false;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c == u'%' && !(i + 2 < address.size() && isHex(address.at(i + 1)) && isHex(address.at(i + 2)))) {
            repaired += QLatin1StringView("%25");
            broken = true;
        } else {
            repaired += c;
        }
    }
    if (!broken)
        return QUrl(address);
    QUrl url(repaired);
    if (!url.isValid() || url.isLocalFile())
        return url;
    // The target as written: from the path on, without a fragment, with characters beyond
    // ASCII in UTF-8 escapes as every client sends them.
    const qsizetype authority = address.indexOf(QLatin1StringView("//"));
    const qsizetype pathStart = authority < 0 ? -1 : address.indexOf(u'/', authority + 2);
    QString written = pathStart < 0 ? QStringLiteral("/") : address.mid(pathStart);
    written.truncate(written.indexOf(u'#') < 0 ? written.size() : written.indexOf(u'#'));
    QByteArray target;
    for (const char byte : written.toUtf8()) {
        if (uchar(byte) > 0x20 && uchar(byte) < 0x7f)
            target += byte;
        else
            target += '%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper();
    }
    url.setFragment(QString::fromLatin1(RawTargetMark.toByteArray() + target.toPercentEncoding()), QUrl::StrictMode);
    return url;
}

QNetworkAccessManager *createManager(const QString &cacheFolder, QObject *parent)
{
    auto *manager = new Manager(parent);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(cacheFolder);
    manager->setCache(cache); // the manager takes the cache over
    return manager;
}

namespace {

constexpr qint64 ReplyBufferBytes = 1024 * 1024;
// How often a transfer that receives nothing looks at its time limits.
constexpr int LimitCheckMs = 250;

// One synchronous transfer into a file, checked against its limits as data arrives.
class FileTransfer
{
public:
    FileTransfer(QNetworkReply *reply, QSaveFile &target, const ReadLimits &limits)
        : m_reply(reply), m_target(target), m_limits(limits)
    {
        m_clock.start();
        m_window.start();
    }

    // Takes in what arrived; false when the transfer must stop (the error says why).
    bool takeAvailable()
    {
        if (!m_reply || !m_reply->isOpen())
            return true; // a reply that failed has nothing more to give
        const QByteArray bytes = m_reply->readAll();
        m_received += bytes.size();
        if (m_limits.maxBytes > 0 && m_received > m_limits.maxBytes)
            return stop(ReadError::Failed, QStringLiteral("The answer is larger than %1 bytes.").arg(m_limits.maxBytes));
        if (!bytes.isEmpty() && m_target.write(bytes) != bytes.size())
            return stop(ReadError::Failed, m_target.errorString());
        return true;
    }

    // False when the transfer has run past one of its time limits.
    bool withinTime()
    {
        if (m_limits.totalTimeoutMs > 0 && m_clock.elapsed() > m_limits.totalTimeoutMs)
            return stop(ReadError::TimedOut, QStringLiteral("The answer did not arrive whole within %1 second(s).")
                                                    .arg((m_limits.totalTimeoutMs + 999) / 1000));
        if (m_limits.lowSpeedBytes > 0 && m_limits.lowSpeedSeconds > 0
            && m_window.elapsed() >= qint64(m_limits.lowSpeedSeconds) * 1000) {
            if (m_received - m_atWindowStart < m_limits.lowSpeedBytes)
                return stop(ReadError::TimedOut, QStringLiteral("Fewer than %1 byte(s) arrived in %2 second(s).")
                                                        .arg(m_limits.lowSpeedBytes)
                                                        .arg(m_limits.lowSpeedSeconds));
            m_atWindowStart = m_received;
            m_window.restart();
        }
        return true;
    }

    int error = ReadError::None;
    QString errorText;

private:
    bool stop(int code, const QString &text)
    {
        error = code;
        errorText = text;
        if (m_reply)
            m_reply->abort();
        return false;
    }

    QPointer<QNetworkReply> m_reply;
    QSaveFile &m_target;
    ReadLimits m_limits;
    QElapsedTimer m_clock;
    QElapsedTimer m_window;
    qint64 m_received = 0;
    qint64 m_atWindowStart = 0;
};

} // namespace

int readErrorOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return ReadError::None;
    case QNetworkReply::HostNotFoundError:
        return ReadError::HostNotResolved;
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return ReadError::FileNotFound;
    case QNetworkReply::ProtocolUnknownError:
        return ReadError::InvalidAddress;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return ReadError::TimedOut;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return ReadError::ConnectionFailed;
    case QNetworkReply::OperationCanceledError:
        return ReadError::Stopped;
    default:
        return ReadError::Failed;
    }
}

int downloadToFile(QNetworkAccessManager *manager, const QUrl &address, const QString &file, int idleTimeoutMs,
                   const ReadLimits &limits, QString *errorText)
{
    const auto failed = [errorText](int error, const QString &text) {
        if (errorText)
            *errorText = text;
        return error;
    };
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly))
        return failed(ReadError::Failed, target.errorString());
    QNetworkRequest request(address);
    request.setTransferTimeout(idleTimeoutMs);
    request.setAttribute(ServiceAnswerAttribute, limits.serviceAnswer);
    const QPointer<QNetworkReply> reply = manager->get(request);
    reply->setReadBufferSize(ReplyBufferBytes);
    FileTransfer transfer(reply, target, limits);
    // The loop wakes now and then even when nothing arrives, so that the time limits hold.
    QTimer wake;
    wake.start(LimitCheckMs);
    while (reply && !reply->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
        if (reply && (!transfer.takeAvailable() || !transfer.withinTime()))
            break;
    }
    if (!reply)
        return failed(ReadError::Failed, QStringLiteral("The network access is gone."));
    // Deleted here, not later: a caller that sends many requests from inside one event never
    // returns to the loop that would delete it, and every reply would stay until then.
    const std::unique_ptr<QNetworkReply> finished(reply.data());
    if (transfer.error != ReadError::None)
        return failed(transfer.error, transfer.errorText);
    if (reply->error() != QNetworkReply::NoError)
        return failed(readErrorOf(reply->error()), reply->errorString());
    if (!transfer.takeAvailable())
        return failed(transfer.error, transfer.errorText);
    if (!target.commit())
        return failed(ReadError::Failed, target.errorString());
    return ReadError::None;
}

int downloadToFile(QNetworkAccessManager *manager, const QString &address, const QString &file, int idleTimeoutMs,
                   const ReadLimits &limits, QString *errorText)
{
    return downloadToFile(manager, addressUrl(address), file, idleTimeoutMs, limits, errorText);
}

void forgetCachedAddress(QNetworkAccessManager *manager, const QUrl &address)
{
    if (QAbstractNetworkCache *cache = manager->cache())
        cache->remove(address);
}

} // namespace Parlon::NetworkAccess
