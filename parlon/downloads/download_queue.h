// SPDX-License-Identifier: MIT
#pragma once

#include "download_record.h"
#include "download_reporter.h"
#include "file_delivery.h"
#include "core/configuration.h"
#include "platform/async_reader.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <optional>

namespace Parlon {

class DownloadHost;

// The limits of a read: a service request's total time and answer size, or a download's
// lowest speed, from the component's settings.
ReadLimits readLimits(const Configuration &configuration, bool serviceRequest);

// The download list of one component: its records, counters and the timer work that
// finishes cancels and resets, over an AsyncReader; its DownloadReporter tells the host
// how the work goes, and its FileDelivery saves finished downloads. It serves two masters:
// in download-manager mode (DownloadMode true) it reports, raises the download events, saves
// files and has its owner tell the user (DownloadHost::tellUser); in transport mode (false)
// a finished read only marks its record complete, and the translation engine takes the
// answer from the record's AsyncReadTempFile.
//
// Re-entrancy: message boxes, event handlers and the waits let other reports and host code
// run inside every routine here. Records are shared, so a record handed to a handler stays
// valid whatever the handler does; while a record is in use (a report or a completion is
// being handled, or its fields are out in an event), the list is not re-created: a reset
// asked for meanwhile is left to the timer, which repeats it until it can run.
class DownloadQueue : public QObject
{
    Q_OBJECT

public:
    // timer: the component's timer that finishes cancels and resets left for later.
    DownloadQueue(DownloadHost &host, QTimer &timer);
    ~DownloadQueue() override;

    // The records 0 to upperBound, empty (creation).
    void createRecords(int upperBound);

    // The reader, created on first use; a test may hand in its own before that.
    AsyncReader *reader();
    void setReader(std::unique_ptr<AsyncReader> reader);

    int downloadFile(const QString &url, const QString &saveToPath, int asyncMode, const DownloadOptions &options);
    // target: a record index, an ID or a URL; an invalid variant or an empty text for none.
    void cancel(bool onlyLatestAdded, const QVariant &target);
    void resetData();
    void setMax(short value);
    // The limit alone, without emptying the list (creation).
    void setInitialMax(short value) { m_max = value; }
    short max() const { return m_max; }
    bool mode() const { return m_mode; }
    void setMode(bool value) { m_mode = value; }
    void refresh();

    // With byUrl false the index of the newest record whose ID is text (0 for none); with
    // byUrl true the ID of the newest record whose URL is text (empty for none).
    QVariant findDownload(const QString &text, bool byUrl) const;
    // A copy of the record at index; an empty one for an index that holds no download.
    DownloadRecord record(int index) const;
    // The status of the record at index (Empty for none), without copying the record: the
    // translation engine asks for it many times per answer.
    int status(int index) const;
    // A complete record lets go of its address: the translation engine, having taken the
    // answer, needs it no more, and a job of many megabytes would otherwise hold every
    // address it sent until the list is emptied. Records in any other state keep theirs.
    void releaseAddress(int index);
    int upperBound() const { return int(m_list.size()) - 1; }
    bool cancelPending() const { return m_cancelPending; }
    // The reads that failed since the list was last made.
    int failedReads() const { return m_failedReads; }
    bool resetPending() const { return m_resetPending; }

    // The counters, by their interface names. They are fields because events hand them to
    // hosts by reference.
    int countAll = 0;
    int countDownloading = 0;
    int countInQueue = 0;
    int countInterrupted = 0;
    int countCompleted = 0;

    // Recounts the list and tells the host where things stand (download-manager mode only).
    void reportDownloads(const QString &info);
    // The reporter raises the list's download events; the component relays them to the host.
    DownloadReporter &reporter() { return *m_reporter; }

Q_SIGNALS:
    // A read failed and the computer is not connected: errorText holds the message, which the
    // outcome carries too. A running translation job ends on this, quietly, with that error.
    void connectionLost(const Parlon::Outcome &outcome);

private:
    using Record = std::shared_ptr<DownloadRecord>;

    // Marks the list as in use for as long as it lives: the list is not re-created meanwhile.
    class InUse
    {
    public:
        explicit InUse(DownloadQueue &queue) : m_queue(&queue) { ++queue.m_inUse; }
        ~InUse() { if (m_queue) --m_queue->m_inUse; }
        InUse(const InUse &) = delete;
        InUse &operator=(const InUse &) = delete;

    private:
        QPointer<DownloadQueue> m_queue;
    };

    Record at(int index) const;
    Record recordOfRead(quint64 read, int *index = nullptr) const;
    // A read that could not be started: the record is interrupted, and the host told why.
    void startFailed(const Record &record, const ReadStart &started, const QString &url, const QString &saveToPath);
    void onProgress(const ReadProgress &report);
    void onCompleted(const ReadCompletion &report);
    void handleCompletion(const ReadCompletion &report);
    void handleDeferred();

    // Holds completions back for as long as it lives (a wait of the list's own).
    class HoldCompletions
    {
    public:
        explicit HoldCompletions(DownloadQueue &queue);
        ~HoldCompletions();
        HoldCompletions(const HoldCompletions &) = delete;
        HoldCompletions &operator=(const HoldCompletions &) = delete;

    private:
        QPointer<DownloadQueue> m_queue;
    };
    // How a failed read ends its record; false when the list went away meanwhile.
    bool readFailed(const Record &record, const ReadCompletion &report);
    // Whether the provider answers, asked once for every burst of failures.
    bool connectedForBurst();
    // The data of a successful read taken into its record; false when that failed.
    bool takeData(const Record &record, const ReadCompletion &report);
    void completionFailed(const Record &record, int error, const QString &description);
    // A finished download saved by the file delivery (download-manager mode), the host told.
    void fileDownload(const Record &record);
    void fileDelivered(const Record &record);
    void onTimer();
    enum class CancelOutcome { Cancelled, Skipped, CallEnds };
    CancelOutcome cancelRecord(const Record &record, int index);
    void cancelAll();
    bool recreateList(int upperBound);
    void discardReads();
    // Lets pending events run for about ms milliseconds (0: once).
    void pumpEvents(int ms = 0);
    int tickNow() const;
    QString lower(int text) const { return m_reporter->lower(text); }

    DownloadHost &d;
    QTimer &m_timer;
    std::unique_ptr<AsyncReader> m_reader;
    DownloadReporter *m_reporter; // a child of the list
    FileDelivery *m_delivery;     // a child of the list
    QList<Record> m_list;
    QHash<quint64, int> m_indexOfRead; // the record of each read started since the list was made
    short m_max = 100;
    bool m_mode = false;
    bool m_cancelPending = false;
    bool m_resetPending = false;
    int m_inUse = 0;
    int m_failedReads = 0;
    // Completions that arrived while the list waited; handled in turn after the wait.
    QList<ReadCompletion> m_deferred;
    int m_holding = 0;
    bool m_handlingDeferred = false;
    // The connection test's answer for the failures of one burst: those held back behind it.
    std::optional<bool> m_burstConnected;
};

} // namespace Parlon
