// SPDX-License-Identifier: MIT
#include "download_list_transport.h"

#include "kiv_p.h"
#include "downloads/download_queue.h"
#include "platform/async_reader.h"
#include "platform/network_access.h"
#include "core/interface_text.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace Parlon {

void DownloadListTransport::prepareJob(int requests)
{
    d.setDownloadMax(short(qBound(1, requests, int(std::numeric_limits<short>::max()))));
    d.setDownloadMode(false);
}

void DownloadListTransport::reset()
{
    d.downloadResetData();
}

int DownloadListTransport::queue(const QString &address, bool bypassCache)
{
    DownloadOptions options;
    options.serviceRequest = true;
    return d.downloadFile(address, {}, bypassCache ? int(ReadOption::GetNewestVersion) : 0, options);
}

RequestTransport::State DownloadListTransport::state(int record) const
{
    if (record <= 0)
        return State::Interrupted; // never started
    switch (d.downloads ? d.downloads->status(record) : int(DownloadStatus::Empty)) {
    case DownloadStatus::Complete:
        return State::Complete;
    case DownloadStatus::Interrupted:
    case DownloadStatus::Empty: // the list was emptied under the request
        return State::Interrupted;
    default:
        return State::Waiting;
    }
}

Outcome DownloadListTransport::outcome(int record) const
{
    if (record <= 0)
        return Outcome::failure(Outcome::Kind::Failed, 0, {}); // never started
    const DownloadRecord found = d.downloadRecord(record);
    switch (found.Status) {
    case DownloadStatus::Interrupted:
        return found.ending;
    case DownloadStatus::Empty:
        return Outcome::failure(Outcome::Kind::Cancelled, 0, {}); // the list was emptied under it
    default:
        return {};
    }
}

QString DownloadListTransport::answerFile(int record) const
{
    return d.downloadRecord(record).AsyncReadTempFile;
}

bool DownloadListTransport::anyFailed() const
{
    return d.downloads && d.downloads->failedReads() > 0;
}

void DownloadListTransport::answerTaken(int record)
{
    if (d.downloads)
        d.downloads->releaseAddress(record);
}

void DownloadListTransport::cancel(int record)
{
    d.downloadCancel(false, QVariant(record));
}

void DownloadListTransport::cancelAll()
{
    d.downloadCancel();
}

Outcome DownloadListTransport::download(const QString &address, const QString &file)
{
    // The caller waits for this answer alone, through the cache the download list shares.
    const Configuration &configuration = d.state().configuration;
    QString errorText;
    const int error = NetworkAccess::downloadToFile(d.network(), address, file, configuration.idleTimeoutMs,
                                                    readLimits(configuration, true), &errorText);
    if (error == ReadError::None)
        return {};
    // Only a request that could not reach its host asks whether the computer is connected.
    if (error == ReadError::HostNotResolved || error == ReadError::ConnectionFailed) {
        const QPointer<Kiv> alive(d.q);
        const bool connected = d.internetConnected();
        if (alive && !connected)
            return Outcome::failure(Outcome::Kind::NotConnected, error,
                                    d.interfaceText(InterfaceText::MustBeConnected) + " '"_L1 + ComponentTitle + "'."_L1);
    }
    return Outcome::failure(Outcome::Kind::Failed, error, errorText);
}

void DownloadListTransport::forgetCachedAnswer(const QString &address)
{
    d.forgetCachedAddress(address);
}

RequestTransport::Ending DownloadListTransport::wait(int record)
{
    const QPointer<Kiv> alive(d.q);
    for (;;) {
        const State now = state(record);
        if (now == State::Complete)
            return Ending::Complete;
        if (now == State::Interrupted)
            return Ending::Interrupted;
        if (!d.state().errorText.isEmpty())
            return Ending::ErrorText;
        d.waitForEvents();
        if (!alive)
            return Ending::Gone;
        if (d.pollCancel())
            return alive ? Ending::Cancelled : Ending::Gone;
    }
}

} // namespace Parlon
