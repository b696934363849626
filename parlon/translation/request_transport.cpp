#include "request_transport.h"

#include "core/kiv_p.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace Parlon {

void RequestTransport::prepareJob(int requests)
{
    d.setDownloadMax(short(qBound(1, requests, int(std::numeric_limits<short>::max()))));
    d.setDownloadMode(false);
}

void RequestTransport::reset()
{
    d.downloadResetData();
}

int RequestTransport::queue(const QString &address, bool bypassCache)
{
    constexpr int GetNewestVersion = 16;
    return d.downloadFile(address, {}, bypassCache ? GetNewestVersion : 0, DownloadOptions{});
}

RequestTransport::State RequestTransport::state(int record) const
{
    if (record <= 0)
        return State::Interrupted; // never started
    switch (d.downloadRecord(record).Status) {
    case DownloadStatus::Complete:
        return State::Complete;
    case DownloadStatus::Interrupted:
    case DownloadStatus::Empty: // the list was emptied under the request
        return State::Interrupted;
    default:
        return State::Waiting;
    }
}

QString RequestTransport::answerFile(int record) const
{
    return d.downloadRecord(record).AsyncReadTempFile;
}

void RequestTransport::cancel(int record)
{
    d.downloadCancel(false, QVariant(record));
}

void RequestTransport::cancelAll()
{
    d.downloadCancel();
}

bool RequestTransport::download(const QString &address, const QString &file)
{
    // Through the component's network access, so that the answer and the download list's
    // answers share one cache; a transfer that receives nothing for the idle time-out fails.
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(d.configuration.idleTimeoutMs);
    const QPointer<QNetworkReply> reply = d.network()->get(request);
    const QPointer<Kiv> alive(d.q);
    // The caller waits for this answer alone: events run, but not the user's input.
    while (reply && !reply->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    if (!alive || !reply)
        return false;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return false;
    QSaveFile target(file);
    return target.open(QIODevice::WriteOnly) && target.write(reply->readAll()) >= 0 && target.commit();
}

void RequestTransport::forgetCachedAnswer(const QString &address)
{
    if (QAbstractNetworkCache *cache = d.network()->cache())
        cache->remove(QUrl(address));
}

RequestTransport::Ending RequestTransport::wait(int record)
{
    const QPointer<Kiv> alive(d.q);
    for (;;) {
        const State now = state(record);
        if (now == State::Complete)
            return Ending::Complete;
        if (now == State::Interrupted)
            return Ending::Interrupted;
        if (!d.errorText.isEmpty())
            return Ending::ErrorText;
        d.waitForEvents();
        if (!alive)
            return Ending::Gone;
        if (d.pollCancel())
            return alive ? Ending::Cancelled : Ending::Gone;
    }
}

} // namespace Parlon
