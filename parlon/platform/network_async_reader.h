// SPDX-License-Identifier: MIT
#pragma once

#include "async_reader.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Parlon {

// The reader over a QNetworkAccessManager and its disk cache (see NetworkAccess). Each read
// streams its data into a file named after the last piece of the address's path, in a
// folder of its own under the data folder, so that the name survives ("picture.jpg").
//
// A read that receives nothing for the idle time-out fails with TimedOut, as a lost
// connection does; so does one past the time limits of its ReadLimits, and one that would
// bring more than their size limit fails before it holds more than about that much. The data folder is kept below a size limit, when a reader is made and
// before each new read: when it has grown past the limit, the folders of the oldest reads
// that no reader still holds are deleted. A read keeps a lock in its folder until it is
// discarded, so the reads of other live processes are spared and those of a process that
// was killed are not; a folder without the lock is spared for the grace period. The short
// answers of service requests share one such folder of the reader's, a file each.
class ReadFolderLock;

class NetworkAsyncReader final : public AsyncReader
{
    Q_OBJECT

public:
    struct Settings
    {
        QString dataFolder;
        int idleTimeoutMs = 60000;
        qint64 folderLimitBytes = qint64(256) * 1024 * 1024;
        int folderGraceMs = 2 * 60 * 1000;
    };

    NetworkAsyncReader(QNetworkAccessManager *manager, const Settings &settings, QObject *parent = nullptr);
    ~NetworkAsyncReader() override;

    ReadStart start(const QString &key, const QUrl &address, int options, const ReadLimits &limits = {}) override;
    int cancel(quint64 read) override;
    void discard(quint64 read) override;
    bool isActive(quint64 read) const override;

    // Deletes the oldest folders beyond the size limit (done on its own when the reader is
    // made and, once this reader has written enough to reach the limit, before a new read).
    void trimDataFolder();

    // The local file name a read of address gets: the address's last path piece, made safe.
    static QString localFileName(const QUrl &address);

private:
    struct Read;

    Read *find(quint64 read) const;
    // False (failure filled in) when address can not be read by this reader at all.
    bool acceptable(const QUrl &address, ReadStart &failure) const;
    // Where the read's data goes: a file in the answers' folder, or a locked folder of its own.
    bool placeLocalFile(Read &read, const QUrl &address, ReadStart &failure);
    // The finding-resource and connecting reports of a read of host.
    void announceHost(quint64 read, const QString &host);
    // The read sent now, its time limits running from here.
    void issue(Read &read);
    // A sent read that ended gives its turn to the next one waiting for the host.
    void release(Read &read);
    void issueWaiting(const QString &connection);
    void send(Read &read, bool fromCacheOnly);
    void onMetaData(quint64 read);
    void onReadyRead(quint64 read);
    void onFinished(quint64 read);
    void onIdle(quint64 read);
    void onLowSpeedCheck(quint64 read);
    void startLimitTimers(Read &read);
    // False (and the read failed) when bytes more would take the read past its size limit.
    bool withinSizeLimit(Read &read, qint64 more);
    bool openLocalFile(Read &read);
    void writeAvailable(Read &read);
    void succeed(Read &read);
    void fail(Read &read, int error, const QString &text);
    void detachReply(Read &read);
    void retire(QNetworkReply *reply);
    void deleteRetired();
    void post(quint64 read, int statusCode, const QString &statusText);
    void postData(Read &read);
    void end(quint64 read);
    // A read's folder, or its answer file, deleted.
    void removeFolder(quint64 read);
    // The folder of service answers (see ReadLimits::serviceAnswer), made on first use.
    QString answerFolder(ReadStart &failure);
    // The data folder made when it is missing; false (failure filled in) when it can not be.
    bool makeDataFolder(ReadStart &failure);

    QPointer<QNetworkAccessManager> m_manager;
    Settings m_settings;
    std::map<quint64, std::unique_ptr<Read>> m_reads; // running, or completion not delivered
    QHash<quint64, QString> m_folders;                 // every read's folder until discarded
    quint64 m_lastRead = 0;
    QHash<QString, int> m_sentPerHost;          // by connection key: reads sent, not ended
    QHash<QString, QList<quint64>> m_waiting;   // by connection key: reads waiting their turn
    QList<QPointer<QNetworkReply>> m_retired; // detached, deleted from the next timer event
    std::map<quint64, std::unique_ptr<ReadFolderLock>> m_locks; // held until the folder is discarded
    QHash<quint64, QString> m_answerFiles;             // service answers' files until discarded
    QString m_answerFolder;                            // the folder of those files
    std::unique_ptr<ReadFolderLock> m_answerFolderLock;
    qint64 m_folderBytes = 0; // the data folder's size at the last trim, plus what was read since
    qint64 m_trimAbove = 0;   // the size past which a new read trims first
};

} // namespace Parlon
