// SPDX-License-Identifier: MIT
// The download members of the component and the internal routines other subsystems use;
// the work is done by DownloadQueue.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"

#include "core/interface_text.h"
#include "downloads/download_queue.h"
#include "platform/connection_probe.h"
#include "platform/message_boxes.h"
#include "platform/network_access.h"

#include <QEventLoop>
#include <QPointer>

namespace Parlon {

DownloadQueue &KivPrivate::downloadQueue()
{
    if (!downloads) {
        downloads = std::make_unique<DownloadQueue>(*this, *tmr);
        // The list's events are the component's; handlers get the list's own arguments, so
        // that their writes land in the records.
        const DownloadReporter *reporter = &downloads->reporter();
        QObject::connect(reporter, &DownloadReporter::downloading, q, &Kiv::Downloading);
        QObject::connect(reporter, &DownloadReporter::downloadDetails, q, &Kiv::DownloadDetails);
        QObject::connect(reporter, &DownloadReporter::downloadComplete, q, &Kiv::DownloadComplete);
        QObject::connect(downloads.get(), &DownloadQueue::connectionLost, q, [this](const Outcome &outcome) {
            // A running translation job ends quietly, with the list's error as its error.
            if (translation.isTranslating) {
                translation.interruption = outcome;
                translateCancel(true);
            }
        });
    }
    return *downloads;
}

int KivPrivate::downloadFile(const QString &url, const QString &saveToPath, int asyncMode, const DownloadOptions &options)
{
    return downloadQueue().downloadFile(url, saveToPath, asyncMode, options);
}

void KivPrivate::downloadCancel(bool onlyLatestAdded, const QVariant &target)
{
    downloadQueue().cancel(onlyLatestAdded, target);
}

void KivPrivate::downloadResetData()
{
    downloadQueue().resetData();
}

short KivPrivate::downloadMax() const
{
    return downloads ? downloads->max() : short(100);
}

void KivPrivate::setDownloadMax(short value)
{
    downloadQueue().setMax(value);
}

bool KivPrivate::downloadMode() const
{
    return downloads && downloads->mode();
}

void KivPrivate::setDownloadMode(bool value)
{
    downloadQueue().setMode(value);
}

DownloadRecord KivPrivate::downloadRecord(int index) const
{
    return downloads ? downloads->record(index) : DownloadRecord();
}

QNetworkAccessManager *KivPrivate::network()
{
    if (!networkManager)
        networkManager = NetworkAccess::createManager(state().configuration.cacheFolder + QStringLiteral("http"), q);
    return networkManager;
}

bool KivPrivate::downloadToFile(const QString &address, const QString &file)
{
    return NetworkAccess::downloadToFile(network(), address, file, state().configuration.idleTimeoutMs,
                                         readLimits(state().configuration, true))
            == ReadError::None;
}

void KivPrivate::forgetCachedAddress(const QString &address)
{
    NetworkAccess::forgetCachedAddress(network(), QUrl(address));
}

bool KivPrivate::internetConnected()
{
    ConnectionProbe probe(network());
    QEventLoop loop;
    QObject::connect(&probe, &ConnectionProbe::finished, &loop, &QEventLoop::quit);
    probe.start(state().configuration.providerRoot, state().configuration.connectTimeoutMs);
    if (!probe.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return probe.answered();
}

QString KivPrivate::chooseSaveFile(const QString &title, const QString &folder, const QString &defaultName,
                                   const QString &defaultExtension)
{
    int owner = 0;
    QString filter;
    QString titleArgument = title;
    QString folderArgument = folder;
    int flags = 0;
    QString nameArgument = defaultName;
    QString extensionArgument = defaultExtension;
    return q->ShowSaveW(&owner, &filter, &titleArgument, &folderArgument, &flags, &nameArgument, &extensionArgument);
}

void KivPrivate::tellUser(DownloadNotice notice, const Outcome &outcome)
{
    int style = MessageBoxStyle::IconWarning;
    switch (notice) {
    case DownloadNotice::StartRefused:
    case DownloadNotice::CancelRefused:
    case DownloadNotice::CompletionFailed:
    case DownloadNotice::SaveFailed:
        style = MessageBoxStyle::IconCritical;
        break;
    case DownloadNotice::Cancelled:
    case DownloadNotice::DownloadsAborted:
    case DownloadNotice::ReadFailed:
        style = MessageBoxStyle::IconWarning;
        break;
    case DownloadNotice::Delivered:
        style = MessageBoxStyle::IconInformation;
        break;
    }
    showMessage(outcome.text, style);
}

bool KivPrivate::askToOpen(const Outcome &delivered)
{
    return showMessage(delivered.text + QStringLiteral("\n\n") + interfaceText(InterfaceText::DoYouWantToOpen),
                       MessageBoxStyle::IconQuestion | MessageBoxStyle::YesNo)
            == MessageBoxAnswer::Yes;
}

int KivPrivate::tickCount() const
{
    // The clock of GetTicCount, so that hosts can set their own ticks against the records'.
    return q->GetTicCount();
}

bool Kiv::downloadMode() const { return d->downloadMode(); }
void Kiv::setDownloadMode(bool value) { d->setDownloadMode(value); }
short Kiv::downloadMax() const { return d->downloadMax(); }
void Kiv::setDownloadMax(short value) { d->setDownloadMax(value); }
int Kiv::dowloadCountAll() const { return d->downloads ? d->downloads->countAll : 0; }
int Kiv::dowloadCountInterupted() const { return d->downloads ? d->downloads->countInterrupted : 0; }
int Kiv::dowloadCountInQueue() const { return d->downloads ? d->downloads->countInQueue : 0; }
int Kiv::dowloadCountCompleted() const { return d->downloads ? d->downloads->countCompleted : 0; }
int Kiv::dowloadCountDownloading() const { return d->downloads ? d->downloads->countDownloading : 0; }

int Kiv::DownloadFile(QString *URL, QString *SaveToPath, int *AsyncMode, bool *DontSaveFile,
                      bool *RunFileWhenDownloaded, bool *ShowSaveAsWhenDownloaded, bool *KillFileWhenDownloaded,
                      bool *CreateBackupIfFileExists, bool *ShowMsgboxResult, bool *ReturnDataInByteArray,
                      bool *DeleteCachedDataWhenDone)
{
    DownloadOptions options;
    const auto take = [](bool *given, bool &option) {
        if (given)
            option = *given;
    };
    take(DontSaveFile, options.dontSaveFile);
    take(RunFileWhenDownloaded, options.runFileWhenDownloaded);
    take(ShowSaveAsWhenDownloaded, options.showSaveAsWhenDownloaded);
    take(KillFileWhenDownloaded, options.killFileWhenDownloaded);
    take(CreateBackupIfFileExists, options.createBackupIfFileExists);
    take(ShowMsgboxResult, options.showMsgboxResult);
    take(ReturnDataInByteArray, options.returnDataInByteArray);
    take(DeleteCachedDataWhenDone, options.deleteCachedDataWhenDone);
    // The arguments are read once, here: what the caller's variables hold later does not matter.
    return d->downloadFile(valueOr(URL), valueOr(SaveToPath), valueOr(AsyncMode, 0),
                           options);
}

void Kiv::DownloadCancel(bool OnlyLatestAdded, const QVariant &OnlyURLOrIndexOrID)
{
    d->downloadCancel(OnlyLatestAdded, OnlyURLOrIndexOrID);
}

void Kiv::DownloadResetData()
{
    d->downloadResetData();
}

void Kiv::DownloadsRefresh()
{
    d->downloadQueue().refresh();
}

} // namespace Parlon
