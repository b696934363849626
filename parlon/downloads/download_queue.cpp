// SPDX-License-Identifier: MIT
#include "download_queue.h"

#include "download_arithmetic.h"
#include "download_texts.h"
#include "download_host.h"
#include "core/numbers.h"
#include "platform/async_reader.h"
#include "platform/network_access.h"
#include "platform/network_async_reader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

// How long a start the reader refuses as busy is retried, and how often.
constexpr int BusyRetryMs = 100;


// The kind of ending a reader's error number stands for.
Outcome::Kind kindOfReadError(int error)
{
    switch (error) {
    case ReadError::HostNotResolved:
        return Outcome::Kind::NotConnected;
    case ReadError::Stopped:
        return Outcome::Kind::Cancelled;
    default:
        return Outcome::Kind::Failed;
    }
}

} // namespace

ReadLimits readLimits(const Configuration &configuration, bool serviceRequest)
{
    ReadLimits limits;
    if (serviceRequest) {
        limits.totalTimeoutMs = configuration.requestTimeoutMs;
        limits.maxBytes = configuration.maxAnswerBytes;
        limits.serviceAnswer = true;
    } else {
        limits.lowSpeedBytes = configuration.lowSpeedBytes;
        limits.lowSpeedSeconds = configuration.lowSpeedSeconds;
    }
    return limits;
}

DownloadQueue::DownloadQueue(DownloadHost &host, QTimer &timer)
    : d(host)
    , m_timer(timer)
    , m_reporter(new DownloadReporter(host, this))
    , m_delivery(new FileDelivery(host, this))
{
    connect(&m_timer, &QTimer::timeout, this, &DownloadQueue::onTimer);
}

DownloadQueue::~DownloadQueue()
{
    // The data of every read goes with the list; the reader stops what still runs.
    discardReads();
}

void DownloadQueue::createRecords(int upperBound)
{
    recreateList(upperBound);
}

AsyncReader *DownloadQueue::reader()
{
    if (!m_reader) {
        NetworkAsyncReader::Settings settings;
        settings.dataFolder = d.state().configuration.cacheFolder + "reads"_L1;
        settings.idleTimeoutMs = d.state().configuration.idleTimeoutMs;
        setReader(std::make_unique<NetworkAsyncReader>(d.network(), settings));
    }
    return m_reader.get();
}

void DownloadQueue::setReader(std::unique_ptr<AsyncReader> reader)
{
    if (m_reader)
        m_reader->disconnect(this);
    m_reader = std::move(reader);
    connect(m_reader.get(), &AsyncReader::progress, this, &DownloadQueue::onProgress);
    connect(m_reader.get(), &AsyncReader::completed, this, &DownloadQueue::onCompleted);
}

DownloadQueue::Record DownloadQueue::at(int index) const
{
    return index >= 0 && index < m_list.size() ? m_list.at(index) : Record();
}

DownloadRecord DownloadQueue::record(int index) const
{
    const Record found = at(index);
    return found ? *found : DownloadRecord();
}

int DownloadQueue::status(int index) const
{
    if (index < 0 || index >= m_list.size() || !m_list.at(index))
        return int(DownloadStatus::Empty);
    return m_list.at(index)->Status;
}

void DownloadQueue::releaseAddress(int index)
{
    if (index >= 0 && index < m_list.size() && m_list.at(index) && m_list.at(index)->Status == DownloadStatus::Complete)
        m_list.at(index)->URL = QString();
}

QVariant DownloadQueue::findDownload(const QString &text, bool byUrl) const
{
    for (int i = qMin(countAll, upperBound()); i >= 1; --i) {
        const Record &record = m_list.at(i);
        if (record->Status == DownloadStatus::Empty)
            continue;
        if (byUrl && record->URL == text)
            return record->ID;
        if (!byUrl && record->ID == text)
            return i;
    }
    return byUrl ? QVariant(QString()) : QVariant(0);
}

DownloadQueue::Record DownloadQueue::recordOfRead(quint64 read, int *index) const
{
    if (read == 0)
        return {};
    // Found by the index of reads first: a job of thousands of requests asks for every report.
    if (const int i = m_indexOfRead.value(read); i >= 1 && i <= upperBound() && m_list.at(i)->read == read) {
        if (index)
            *index = i;
        return m_list.at(i);
    }
    for (int i = qMin(countAll, upperBound()); i >= 1; --i) {
        if (m_list.at(i)->read == read) {
            if (index)
                *index = i;
            return m_list.at(i);
        }
    }
    return {};
}

bool DownloadQueue::recreateList(int upperBound)
{
    if (m_inUse > 0)
        return false;
    discardReads();
    m_failedReads = 0;
    m_indexOfRead.clear();
    m_list.clear();
    m_list.reserve(upperBound + 1);
    for (int i = 0; i <= upperBound; ++i)
        m_list.append(std::make_shared<DownloadRecord>());
    return true;
}

void DownloadQueue::discardReads()
{
    if (!m_reader)
        return;
    for (const Record &record : std::as_const(m_list)) {
        if (record->read != 0)
            m_reader->discard(record->read);
    }
}

int DownloadQueue::tickNow() const
{
    return d.tickCount();
}

void DownloadQueue::pumpEvents(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- DownloadFile ----

int DownloadQueue::downloadFile(const QString &url, const QString &saveToPath, int asyncMode, const DownloadOptions &options)
{
    if (url.isEmpty())
        return 0;
    const QPointer<DownloadQueue> self(this);
    const int n = ++countAll;
    if (n > upperBound()) {
        // The list grows to upper bound n, keeping every record.
        while (upperBound() < n)
            m_list.append(std::make_shared<DownloadRecord>());
    }
    const Record record = std::make_shared<DownloadRecord>();
    record->URL = url;
    record->SaveToFile = saveToPath;
    record->AsyncMode = asyncMode;
    record->DontSaveFile = options.dontSaveFile;
    record->RunFileWhenDownloaded = options.runFileWhenDownloaded;
    record->ShowSaveAsWhenDownloaded = options.showSaveAsWhenDownloaded;
    record->KillFileWhenDownloaded = options.killFileWhenDownloaded;
    record->CreateBackupIfFileExists = options.createBackupIfFileExists;
    record->ShowMsgboxResult = options.showMsgboxResult;
    record->ReturnDataInByteArray = options.returnDataInByteArray;
    record->DeleteCachedDataWhenDone = options.deleteCachedDataWhenDone;
    record->Status = DownloadStatus::Queued;
    record->StartTime = QDateTime::currentDateTime();
    record->StartTick = tickNow();
    record->ID = QString::number(record->StartTick);
    m_list[n] = record;

    reportDownloads(d.interfaceText(InterfaceText::Downloading) + u' ' + url);
    if (!self)
        return 0;
    if (at(n) != record)
        return 0; // the list was reset meanwhile: nobody would hear of this download

    // A busy reader is asked again every 100 ms, letting events run, for as long as a read
    // may stay silent before it counts as lost.
    const ReadLimits limits = readLimits(d.state().configuration, options.serviceRequest);
    ReadStart started;
    for (int waited = 0;; waited += BusyRetryMs) {
        started = reader()->start(record->ID, NetworkAccess::addressUrl(url), asyncMode, limits);
        if (started.error != ReadError::Busy || waited >= d.state().configuration.idleTimeoutMs)
            break;
        pumpEvents(BusyRetryMs);
        if (!self)
            return 0;
    }

    if (started.error != ReadError::None) {
        startFailed(record, started, url, saveToPath);
        return 0;
    }
    record->read = started.read;
    m_indexOfRead.insert(started.read, n);

    if (asyncMode & ReadOption::Synchronous) {
        // The caller gets its answer when the read has ended; user input waits meanwhile,
        // everything else (the read's own reports included) goes on.
        while (self && m_reader && m_reader->isActive(started.read))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    return n;
}

void DownloadQueue::startFailed(const Record &record, const ReadStart &started, const QString &url,
                                const QString &saveToPath)
{
    const QPointer<DownloadQueue> self(this);
    QString message;
    switch (started.error) {
    case ReadError::FileNotFound:
        message = d.interfaceText(InterfaceText::CanNotFindTheFile) + " '"_L1 + url + u'\'';
        break;
    case ReadError::InvalidAddress:
        message = d.interfaceText(InterfaceText::InvalidUrl) + " '"_L1 + url + u'\'';
        break;
    case ReadError::Stopped:
        message = d.interfaceText(InterfaceText::InterruptedByYou) + " ("_L1 + QString::number(countAll) + ") : "_L1
                + url + u'.';
        break;
    case ReadError::HostNotResolved:
        message = d.interfaceText(InterfaceText::MustBeConnected) + u' ' + ComponentTitle + u'.';
        break;
    default:
        message = started.errorText;
        break;
    }
    record->Status = DownloadStatus::Interrupted;
    record->ending = Outcome::failure(kindOfReadError(started.error), started.error, message);
    reportDownloads(message);
    if (!self)
        return;
    m_reporter->complete(url, saveToPath, message, 0, 0, countInQueue + countDownloading, started.error, {});
    if (!self)
        return;
    d.tellUser(DownloadNotice::StartRefused, record->ending);
}

// ---- DownloadCancel ----

void DownloadQueue::cancel(bool onlyLatestAdded, const QVariant &target)
{
    const QPointer<DownloadQueue> self(this);
    // What to cancel: everything, one record, or nothing at all when the target names no
    // record.
    enum class Aim { All, One, Nothing } aim = Aim::All;
    QString id;
    int index = 0; // the record meant, when the target named it by its index
    const bool given = target.isValid() && !(target.typeId() == QMetaType::QString && target.toString().trimmed().isEmpty());
    if (given) {
        if (const std::optional<double> number = readsAsNumber(target)) {
            if (*number <= countAll) {
                const double rounded = std::nearbyint(*number);
                if (rounded == 0) {
                    aim = Aim::All; // index 0 holds no download: its empty ID means all
                } else if (rounded >= 1 && at(int(rounded))) {
                    // That very record: records made in the same millisecond share an ID.
                    aim = Aim::One;
                    index = int(rounded);
                } else {
                    aim = Aim::Nothing;
                }
            } else {
                aim = Aim::One;
                id = target.typeId() == QMetaType::QString ? target.toString().trimmed() : QString::number(*number, 'f', 0);
            }
        } else {
            // The newest record with that address (itself, not the newest with its ID).
            for (int i = qMin(countAll, upperBound()); i >= 1 && index == 0; --i) {
                if (m_list.at(i)->Status != DownloadStatus::Empty && m_list.at(i)->URL == target.toString())
                    index = i;
            }
            aim = index == 0 ? Aim::Nothing : Aim::One;
        }
    }
    if (onlyLatestAdded) {
        for (int i = qMin(countAll, upperBound()); i >= 1; --i) {
            const Record &record = m_list.at(i);
            if (record->Status != DownloadStatus::Interrupted && record->Status != DownloadStatus::Empty) {
                aim = Aim::One;
                index = i;
                break;
            }
        }
    }

    if (aim == Aim::One) {
        // An ID that names no record cancels nothing (index 0 is no download).
        if (index == 0)
            index = findDownload(id, false).toInt();
        const Record record = index > 0 ? at(index) : Record();
        if (record && cancelRecord(record, index) == CancelOutcome::Cancelled) {
            reportDownloads(d.interfaceText(InterfaceText::Done));
            if (!self)
                return;
            d.tellUser(DownloadNotice::Cancelled,
                       Outcome::failure(Outcome::Kind::Cancelled, record->ending.code,
                                        record->URL + " ("_L1 + QString::number(index) + ") "_L1
                                                + lower(InterfaceText::Interrupted) + u'.'));
            if (!self)
                return;
            reportDownloads(d.interfaceText(InterfaceText::Done));
        }
        if (!self)
            return;
    } else if (aim == Aim::All) {
        cancelAll();
    }
    if (self)
        m_timer.start();
}

DownloadQueue::CancelOutcome DownloadQueue::cancelRecord(const Record &record, int index)
{
    if (record->Status == DownloadStatus::Interrupted || record->Status == DownloadStatus::Complete
        || record->Status == DownloadStatus::Empty)
        return CancelOutcome::Skipped;
    const QPointer<DownloadQueue> self(this);
    const QString where = " ("_L1 + QString::number(index) + ") "_L1;
    reportDownloads(d.interfaceText(InterfaceText::TryingToCancel) + where + record->URL);
    if (!self)
        return CancelOutcome::CallEnds;
    const int error = reader()->cancel(record->read);
    switch (error) {
    case ReadError::None:
    case ReadError::Stopped: // the read had stopped already
        record->Status = DownloadStatus::Interrupted;
        record->ending = Outcome::failure(Outcome::Kind::Cancelled, error, d.interfaceText(InterfaceText::InterruptedByYou));
        return CancelOutcome::Cancelled;
    case ReadError::RefusesToCancel:
        // The reader no longer runs that read: there is nothing left to stop.
        record->Status = DownloadStatus::Interrupted;
        record->ending = Outcome::failure(Outcome::Kind::Cancelled, error, d.interfaceText(InterfaceText::InterruptedByYou));
        m_timer.start();
        return CancelOutcome::CallEnds;
    default: {
        const QString description = u"The reader refused to stop the read (error %1)."_s.arg(error);
        InUse use(*this);
        int milliseconds = tickNow() - record->StartTick;
        int errorNumber = error;
        QString info = description;
        m_reporter->recordComplete(*record, &info, &milliseconds, &countDownloading, &errorNumber);
        if (!self)
            return CancelOutcome::CallEnds;
        d.tellUser(DownloadNotice::CancelRefused,
                   Outcome::failure(Outcome::Kind::Failed, error,
                                    "DownloadCancel() "_L1 + u' ' + d.interfaceText(InterfaceText::DidReturnErrorNumber)
                                            + u' ' + QString::number(error) + ", ("_L1 + QString::number(index)
                                            + ") \n"_L1 + record->URL + ".\n"_L1 + description));
        return self ? CancelOutcome::Skipped : CancelOutcome::CallEnds;
    }
    }
}

void DownloadQueue::cancelAll()
{
    const QPointer<DownloadQueue> self(this);
    m_cancelPending = true;
    bool cancelledOne = false;
    for (int i = 1; i <= countAll && i <= upperBound(); ++i) {
        const Record record = m_list.at(i);
        const CancelOutcome outcome = cancelRecord(record, i);
        if (!self || outcome == CancelOutcome::CallEnds)
            return;
        cancelledOne = cancelledOne || outcome == CancelOutcome::Cancelled;
    }
    if (cancelledOne)
        reportDownloads(d.interfaceText(InterfaceText::Done));
}

// ---- DownloadResetData, DownloadMax, timer ----

void DownloadQueue::resetData()
{
    const QPointer<DownloadQueue> self(this);
    cancelAll();
    if (!self)
        return;
    pumpEvents();
    if (!self)
        return;
    reportDownloads(d.interfaceText(InterfaceText::TryingToCancel));
    if (!self)
        return;
    if (!recreateList(m_max)) {
        // A handler still holds records: the timer repeats the reset until it can run.
        m_resetPending = true;
        m_timer.start();
        return;
    }
    countAll = countDownloading = countInQueue = countInterrupted = countCompleted = 0;
    m_cancelPending = false;
    m_resetPending = false;
    m_timer.stop();
    reportDownloads(d.interfaceText(InterfaceText::DownloadingDataRemoved));
    if (!self)
        return;
    m_reporter->complete({}, {}, d.interfaceText(InterfaceText::DownloadingDataRemoved), 0, 0, 0, 0, {});
}

void DownloadQueue::setMax(short value)
{
    if (value < 0)
        return;
    m_max = value;
    // The records go first, so that reads still running are no longer known to the list.
    if (!recreateList(value)) {
        m_resetPending = true;
        m_timer.start();
        return;
    }
    resetData();
}

void DownloadQueue::onTimer()
{
    const QPointer<DownloadQueue> self(this);
    if (m_resetPending) {
        resetData();
        return;
    }
    if (m_cancelPending) {
        // The records themselves tell what still runs; the counters are only kept up to
        // date in download-manager mode.
        int active = 0;
        for (int i = 1; i <= countAll && i <= upperBound(); ++i) {
            const int status = m_list.at(i)->Status;
            active += status == DownloadStatus::Downloading || status == DownloadStatus::Queued
                    || status == DownloadStatus::QueuedAgain;
        }
        if (active != 0) {
            cancelAll();
            if (!self)
                return;
            reportDownloads(d.interfaceText(InterfaceText::TryingToCancel));
            return;
        }
        m_cancelPending = false;
        reportDownloads({});
        if (!self)
            return;
        pumpEvents();
        if (!self)
            return;
        m_reporter->complete({}, {}, d.interfaceText(InterfaceText::OngoingDownloadsAborted), 0, 0, 0, 0, {});
        if (!self)
            return;
        if (m_mode)
            d.tellUser(DownloadNotice::DownloadsAborted,
                       Outcome::failure(Outcome::Kind::Cancelled, 0, d.interfaceText(InterfaceText::OngoingDownloadsAborted)));
        if (!self)
            return;
    }
    m_timer.stop();
}

void DownloadQueue::refresh()
{
    reportDownloads(d.interfaceText(InterfaceText::UpdatingInformation));
}

// ---- Reports of the reader ----

void DownloadQueue::onProgress(const ReadProgress &report)
{
    const Record record = recordOfRead(report.read);
    if (!record)
        return;
    InUse use(*this);
    record->AsyncStatusCode = report.statusCode;
    switch (report.statusCode) {
    case ReadStatus::FindingResource: record->AsyncReadURL = report.statusText; break;
    case ReadStatus::Connecting: record->AsyncReadFromIP = report.statusText; break;
    case ReadStatus::BeginDownloadData:
    case ReadStatus::CacheFileNameAvailable: record->AsyncReadTempFile = report.statusText; break;
    case ReadStatus::MimeTypeAvailable: record->AsyncReadFileType = report.statusText; break;
    default: break;
    }
    const std::optional<int> total = fitsInt(report.bytesTotal);
    const std::optional<int> read = fitsInt(report.bytesRead);
    if (!total || !read) {
        // Sizes beyond what the record can hold: the report can not be taken in.
        record->Status = DownloadStatus::QueuedAgain;
        return;
    }
    record->FileSizeBytes = *total;
    record->DownloadedBytes = *read;
    record->LastTick = tickNow();
    if (record->FileSizeBytes != 0) {
        record->Status = DownloadStatus::Downloading;
        reportDownloads({});
    }
}

void DownloadQueue::onCompleted(const ReadCompletion &report)
{
    // While the list itself waits (the connection test, its own message boxes), completions
    // wait their turn: handled inside, each would nest one level deeper and wait again,
    // without bound when many reads fail at once. A host's handler that lets events run
    // still sees other downloads end.
    if (m_holding > 0) {
        m_deferred.append(report);
        return;
    }
    handleCompletion(report);
}

DownloadQueue::HoldCompletions::HoldCompletions(DownloadQueue &queue)
    : m_queue(&queue)
{
    ++queue.m_holding;
}

DownloadQueue::HoldCompletions::~HoldCompletions()
{
    if (!m_queue || --m_queue->m_holding > 0 || m_queue->m_deferred.isEmpty())
        return;
    // The held completions are handled from the event loop, one after the other, once the
    // routine that held them has returned.
    QMetaObject::invokeMethod(m_queue.data(), &DownloadQueue::handleDeferred, Qt::QueuedConnection);
}

void DownloadQueue::handleDeferred()
{
    if (m_holding > 0 || m_handlingDeferred)
        return;
    const QPointer<DownloadQueue> self(this);
    m_handlingDeferred = true;
    while (self && m_holding == 0 && !m_deferred.isEmpty())
        handleCompletion(m_deferred.takeFirst());
    if (!self)
        return;
    m_handlingDeferred = false;
    // The burst is over once every completion held back has been handled.
    if (m_deferred.isEmpty())
        m_burstConnected.reset();
}

bool DownloadQueue::connectedForBurst()
{
    // The failures held back behind one connection test share its answer.
    if (m_burstConnected && (m_handlingDeferred || !m_deferred.isEmpty()))
        return *m_burstConnected;
    const QPointer<DownloadQueue> self(this);
    bool connected = false;
    {
        HoldCompletions hold(*this);
        connected = d.internetConnected();
    }
    if (!self)
        return false;
    m_burstConnected = connected;
    return connected;
}

void DownloadQueue::handleCompletion(const ReadCompletion &report)
{
    const Record record = recordOfRead(report.read);
    if (!record)
        return;
    const QPointer<DownloadQueue> self(this);
    InUse use(*this);
    if (report.status == 0) {
        if (!readFailed(record, report))
            return;
        record->LastTick = tickNow();
        reportDownloads(record->ending.text);
        return;
    }
    record->LastTick = tickNow();
    reportDownloads({});
    if (!self || !takeData(record, report))
        return;
    if (m_mode)
        fileDownload(record);
    else
        record->Status = DownloadStatus::Complete;
}

bool DownloadQueue::readFailed(const Record &record, const ReadCompletion &report)
{
    const QPointer<DownloadQueue> self(this);
    ++m_failedReads;
    const bool connected = connectedForBurst();
    if (!self)
        return false;
    Outcome failure;
    if (connected) {
        const QString cannotFind = d.interfaceText(InterfaceText::CanNotFindTheFileToDownload);
        failure = Outcome::failure(Outcome::Kind::Failed, report.error, cannotFind + ": "_L1 + record->URL);
        // The translation engine words a failed request of its own; a host's download is
        // told of in a message box.
        if (m_mode) {
            {
                HoldCompletions hold(*this);
                d.tellUser(DownloadNotice::ReadFailed,
                           Outcome::failure(failure.kind, failure.code, cannotFind + "!\n\n"_L1 + record->URL));
            }
            if (!self)
                return false;
            d.state().errorText = failure.text;
        }
    } else {
        const QString message = d.interfaceText(InterfaceText::MustBeConnected) + " '"_L1 + ComponentTitle + "'."_L1;
        failure = Outcome::failure(Outcome::Kind::NotConnected, report.error, message);
        d.state().errorText = message;
        if (m_mode) {
            {
                HoldCompletions hold(*this);
                d.tellUser(DownloadNotice::ReadFailed, failure);
            }
            if (!self)
                return false;
        }
        record->ending = failure;
        // A running translation job ends quietly, with this text as its error.
        Q_EMIT connectionLost(failure);
        if (!self)
            return false;
    }
    record->Status = DownloadStatus::Interrupted;
    record->ending = failure;
    return true;
}

bool DownloadQueue::takeData(const Record &record, const ReadCompletion &report)
{
    if (record->ReturnDataInByteArray) {
        int error = 0;
        QString errorText;
        QByteArray data = report.data(&error, &errorText);
        if (error != ReadError::None) {
            completionFailed(record, error == ReadError::FileNotFound ? RuntimeError::FileNotFound : RuntimeError::OutOfMemory,
                             errorText);
            return false;
        }
        const std::optional<int> length = fitsInt(data.size());
        record->DataByteArray = std::move(data);
        record->DownloadedBytes = length.value_or(0);
        return true;
    }
    record->DataByteArray = QByteArray(1, '\0');
    const std::optional<int> bytes = fitsInt(report.bytesRead);
    if (!bytes) {
        completionFailed(record, RuntimeError::Overflow, runtimeErrorText(RuntimeError::Overflow));
        return false;
    }
    record->DownloadedBytes = *bytes;
    return true;
}

void DownloadQueue::completionFailed(const Record &record, int error, const QString &description)
{
    const QPointer<DownloadQueue> self(this);
    QString message;
    switch (error) {
    case RuntimeError::OutOfMemory:
        message = runtimeErrorText(error);
        record->DataByteArray = QByteArray(1, '\0');
        break;
    case RuntimeError::FileNotFound:
        message = d.interfaceText(InterfaceText::CanNotFindTheFile) + " '"_L1 + record->URL + u'\'';
        break;
    case ReadError::InvalidAddress:
        message = d.interfaceText(InterfaceText::InvalidUrl) + " '"_L1 + record->URL + u'\'';
        break;
    case ReadError::HostNotResolved:
        message = d.interfaceText(InterfaceText::MustBeConnected) + u' ' + ComponentTitle + u'.';
        break;
    default:
        message = description;
        break;
    }
    record->Status = DownloadStatus::Interrupted;
    record->ending = Outcome::failure(kindOfReadError(error), error, message);
    reportDownloads(message);
    if (!self)
        return;
    {
        InUse use(*this);
        int milliseconds = tickNow() - record->StartTick;
        int filesLeft = countInQueue + countDownloading;
        int errorNumber = error;
        m_reporter->recordComplete(*record, &message, &milliseconds, &filesLeft, &errorNumber);
        if (!self)
            return;
    }
    // The text as the DownloadComplete handlers left it.
    if (!d.translationRunning())
        d.tellUser(DownloadNotice::CompletionFailed, Outcome::failure(record->ending.kind, error, message));
}

// ---- FileDownload ----

void DownloadQueue::fileDownload(const Record &record)
{
    const QPointer<DownloadQueue> self(this);
    InUse use(*this);
    SaveFailure failure;
    const QString source = !record->AsyncReadTempFile.isEmpty() ? record->AsyncReadTempFile : record->URL;
    if (!record->DontSaveFile) {
        const bool targetChosen = m_delivery->chooseTarget(*record, source);
        if (!self || !targetChosen)
            return;
        failure = m_delivery->place(*record, source);
    }
    if (failure.number == 0) {
        fileDelivered(record);
        return;
    }
    QString message = "FileDownload(), "_L1 + d.interfaceText(InterfaceText::DidReturnErrorNumber) + u' '
            + QString::number(failure.number) + ", "_L1 + failure.description;
    if (failure.number == RuntimeError::PathFileAccess)
        message += u'\n' + record->SaveToFile;
    d.state().errorText = message;
    d.tellUser(DownloadNotice::SaveFailed, Outcome::failure(Outcome::Kind::Failed, failure.number, message));
}

void DownloadQueue::fileDelivered(const Record &record)
{
    const QPointer<DownloadQueue> self(this);
    record->Status = DownloadStatus::Complete;
    reportDownloads({});
    if (!self)
        return;
    if (record->RunFileWhenDownloaded && !record->SaveToFile.isEmpty())
        FileDelivery::open(record->SaveToFile);

    QString result = d.interfaceText(InterfaceText::Done) + u' ' + d.formatKMG(record->DownloadedBytes, true);
    if (record->DontSaveFile)
        result += u' ' + lower(InterfaceText::Downloaded);
    else
        result += u' ' + d.interfaceText(InterfaceText::DownloadedAndSavedTo) + " '"_L1
                + d.stripPathText(record->SaveToFile, 50, "/"_L1) + u'\'';
    result += u'.';
    if (!record->ReturnDataInByteArray)
        record->DataByteArray = QByteArray(1, '\0');

    int milliseconds = tickNow() - record->StartTick;
    int errorNumber = 0;
    m_reporter->recordComplete(*record, &result, &milliseconds, &countDownloading, &errorNumber);
    if (!self)
        return;

    if (record->ShowMsgboxResult) {
        const Outcome delivered{Outcome::Kind::Success, 0, result};
        if (record->RunFileWhenDownloaded || record->DontSaveFile) {
            d.tellUser(DownloadNotice::Delivered, delivered);
        } else {
            const bool open = d.askToOpen(delivered);
            if (self && open && !record->SaveToFile.isEmpty())
                FileDelivery::open(record->SaveToFile);
        }
        if (!self)
            return;
    }
    record->DataByteArray = QByteArray(1, '\0');
    if (record->KillFileWhenDownloaded && !record->DontSaveFile)
        QFile::remove(record->SaveToFile);
}

// ---- ReportDownloads ----

void DownloadQueue::reportDownloads(const QString &info)
{
    if (!m_mode)
        return;
    const QPointer<DownloadQueue> self(this);
    // First every download is described, with its speed and share brought up to date. A
    // handler may let events run, so that downloads finish or start inside this loop (and
    // describe themselves in a nested report): what the loop saw may be stale by its end.
    for (int i = 1; i <= countAll && i <= upperBound(); ++i) {
        const Record record = m_list.at(i);
        DownloadTally().add(*record, i);
        // The event's index is a 16-bit number: records beyond it are not described.
        if (!m_cancelPending && i <= std::numeric_limits<short>::max()) {
            InUse use(*this);
            m_reporter->describe(short(i), *record);
            if (!self)
                return;
        }
    }
    // Then the counts and the summary, from the records as they stand now.
    DownloadTally tally;
    for (int i = 1; i <= countAll && i <= upperBound(); ++i)
        tally.add(*m_list.at(i), i);
    countDownloading = tally.running;
    countInQueue = tally.queued;
    countCompleted = tally.completed;
    countInterrupted = tally.interrupted;
    // The name as it stands after the details' handlers had their say.
    if (tally.bestIndex > 0)
        tally.bestUrl = m_list.at(tally.bestIndex)->URL;
    m_reporter->summarise(tally, countAll == 0, info);
}

} // namespace Parlon
