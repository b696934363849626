// SPDX-License-Identifier: MIT
#include "network_async_reader.h"

#include "network_access.h"
#include "system_error.h"

#include <QAbstractNetworkCache>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

// The folders of reads that some reader of this process still holds (until they are
// discarded); no reader trims them.
QSet<QString> &foldersInUse()
{
    static QSet<QString> folders;
    return folders;
}

// The file in a read's folder that its reader holds locked while the read runs.
const QString kLockName = u".reading"_s;

enum class FolderUse { Unknown, Running, Idle };

// Whether some process still runs a read into folder: its lock file is held.
FolderUse folderUse(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder + u'/' + kLockName).constData(),
                                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return FolderUse::Unknown;
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return held ? FolderUse::Running : FolderUse::Idle;
}
constexpr qint64 ReplyBufferBytes = 1024 * 1024;
// The reads of one host sent at once, as many as the network access opens connections to a
// host; the others wait their turn with their clocks stopped.
constexpr int ReadsPerHost = 6;

// The connections a read takes its turn for: none for a local file or a read from the cache.
QString connectionKey(const QUrl &address, int options)
{
    if (address.isLocalFile() || (options & ReadOption::Offline))
        return {};
    const QString scheme = address.scheme().toLower();
    return scheme + u':' + address.host().toLower() + u':'
            + QString::number(address.port(scheme == "https"_L1 ? 443 : 80));
}

// Failures after which a cached copy may stand in for the network.
bool isNetworkFailure(int error)
{
    return error == ReadError::HostNotResolved || error == ReadError::ConnectionFailed || error == ReadError::TimedOut;
}

bool isReadableScheme(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return !address.host().isEmpty();
    return scheme == "file"_L1;
}

} // namespace

// A lock held for as long as this object lives; the system lets it go with a killed process.
class ReadFolderLock
{
public:
    explicit ReadFolderLock(const QString &folder)
    {
        m_descriptor = ::open(QFile::encodeName(folder + u'/' + kLockName).constData(),
                              O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }
    ~ReadFolderLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    ReadFolderLock(const ReadFolderLock &) = delete;
    ReadFolderLock &operator=(const ReadFolderLock &) = delete;

private:
    int m_descriptor = -1;
};


struct NetworkAsyncReader::Read
{
    quint64 number = 0;
    QString key;
    // The address as sent; a read waiting its turn keeps only its encoded form, a tenth of
    // the memory, since a long job queues thousands of them.
    QByteArray encodedAddress;
    QUrl address;
    int options = 0;
    QString folder;
    QString localFile;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QFile> file;
    QTimer idle;
    ReadLimits limits;
    QTimer total;
    QTimer lowSpeed;
    qint64 bytesAtLastCheck = 0;
    qint64 bytesRead = 0;
    qint64 bytesTotal = 0;
    bool dataReportPending = false;
    bool finished = false;
    bool triedCache = false;
    // Holds one of the host's turns: sent, and neither ended nor cancelled yet.
    bool sent = false;
    QString connection; // see connectionKey()
    ReadCompletion completion;
};

NetworkAsyncReader::NetworkAsyncReader(QNetworkAccessManager *manager, const Settings &settings, QObject *parent)
    : AsyncReader(parent)
    , m_manager(manager)
    , m_settings(settings)
{
    if (m_settings.idleTimeoutMs <= 0)
        m_settings.idleTimeoutMs = Settings().idleTimeoutMs;
    // What earlier runs left (a killed process leaves its reads) is trimmed at once.
    trimDataFolder();
}

NetworkAsyncReader::~NetworkAsyncReader()
{
    deleteRetired();
    // Nothing is reported any more; the data of every read of this reader goes.
    for (auto &[number, read] : m_reads)
        detachReply(*read);
    m_reads.clear();
    for (const QString &folder : std::as_const(m_folders)) {
        foldersInUse().remove(folder);
        QDir(folder).removeRecursively();
    }
    if (!m_answerFolder.isEmpty()) {
        foldersInUse().remove(m_answerFolder);
        QDir(m_answerFolder).removeRecursively();
    }
}

QString NetworkAsyncReader::localFileName(const QUrl &address)
{
    // The last piece of the decoded path; characters that can not stand in a file name here
    // are replaced, and a name that would mean a folder gets a neutral one.
    QString name = address.fileName(QUrl::FullyDecoded);
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    while (name.toUtf8().size() > 200)
        name.chop(1);
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1)
        name = u"download"_s;
    return name;
}

ReadStart NetworkAsyncReader::start(const QString &key, const QUrl &address, int options, const ReadLimits &limits)
{
    ReadStart result;
    if (!acceptable(address, result))
        return result;
    if (m_folderBytes > m_trimAbove)
        trimDataFolder();
    auto read = std::make_unique<Read>();
    read->number = m_lastRead + 1;
    read->limits = limits;
    if (!placeLocalFile(*read, address, result))
        return result;
    m_lastRead = read->number;
    read->key = key;
    read->encodedAddress = address.toEncoded();
    read->encodedAddress.squeeze(); // encoding reserves room for the worst case
    read->options = options;
    read->idle.setSingleShot(true);
    read->idle.setInterval(m_settings.idleTimeoutMs);
    const quint64 number = read->number;
    connect(&read->idle, &QTimer::timeout, this, [this, number] { onIdle(number); });

    read->connection = connectionKey(address, options);
    Read &r = *read;
    m_reads.emplace(number, std::move(read));

    if (!address.isLocalFile())
        announceHost(number, address.host());
    // A read's time limits count from when it is sent, not from when it was asked for: one
    // waiting behind the host's other reads is not taken for a lost connection.
    if (r.connection.isEmpty() || m_sentPerHost.value(r.connection) < ReadsPerHost)
        issue(r);
    else
        m_waiting[r.connection].append(number);
    result.read = number;
    return result;
}

bool NetworkAsyncReader::acceptable(const QUrl &address, ReadStart &failure) const
{
    if (!address.isValid() || !isReadableScheme(address)) {
        failure.error = ReadError::InvalidAddress;
        failure.errorText = u"'%1' is not an address that can be read."_s.arg(address.toString());
        return false;
    }
    if (address.isLocalFile() && !QFileInfo(address.toLocalFile()).isFile()) {
        failure.error = ReadError::FileNotFound;
        failure.errorText = u"The file '%1' does not exist."_s.arg(address.toLocalFile());
        return false;
    }
    if (!m_manager) {
        failure.error = ReadError::Stopped;
        failure.errorText = u"The reader has no network access any more."_s;
        return false;
    }
    return true;
}

bool NetworkAsyncReader::placeLocalFile(Read &read, const QUrl &address, ReadStart &failure)
{
    if (read.limits.serviceAnswer) {
        // A service's short answer: a file in the reader's one folder for answers, instead of
        // a folder and a lock of its own; its name only has to be unique.
        const QString folder = answerFolder(failure);
        if (folder.isEmpty())
            return false;
        read.localFile = folder + u'/' + QString::number(read.number) + u'-' + localFileName(address);
        m_answerFiles.insert(read.number, read.localFile);
        return true;
    }
    if (!makeDataFolder(failure))
        return false;
    QTemporaryDir folder(m_settings.dataFolder + "/read-XXXXXX"_L1);
    if (!folder.isValid()) {
        failure.error = ReadError::Failed;
        failure.errorText = folder.errorString();
        return false;
    }
    folder.setAutoRemove(false);
    read.folder = QDir::cleanPath(QFileInfo(folder.path()).absoluteFilePath());
    m_locks.insert_or_assign(read.number, std::make_unique<ReadFolderLock>(read.folder));
    read.localFile = read.folder + u'/' + localFileName(address);
    m_folders.insert(read.number, read.folder);
    foldersInUse().insert(read.folder);
    return true;
}

void NetworkAsyncReader::announceHost(quint64 number, const QString &host)
{
    post(number, ReadStatus::FindingResource, host);
    if (const QHostAddress literal(host); !literal.isNull()) {
        post(number, ReadStatus::Connecting, literal.toString());
        return;
    }
    QHostInfo::lookupHost(host, this, [this, number](const QHostInfo &info) {
        const Read *found = find(number);
        if (found && !found->finished && !info.addresses().isEmpty())
            post(number, ReadStatus::Connecting, info.addresses().constFirst().toString());
    });
}

bool NetworkAsyncReader::makeDataFolder(ReadStart &failure)
{
    if (QDir().mkpath(m_settings.dataFolder))
        return true;
    failure.error = ReadError::Failed;
    failure.errorText = u"Can not create the folder '%1'."_s.arg(m_settings.dataFolder);
    return false;
}

QString NetworkAsyncReader::answerFolder(ReadStart &failure)
{
    if (!m_answerFolder.isEmpty() && QFileInfo(m_answerFolder).isDir())
        return m_answerFolder;
    if (!makeDataFolder(failure))
        return {};
    // Named and locked as a read's folder is, so that other processes' trims spare it while
    // this reader lives and take it once its process is gone.
    QTemporaryDir folder(m_settings.dataFolder + "/read-XXXXXX"_L1);
    if (!folder.isValid()) {
        failure.error = ReadError::Failed;
        failure.errorText = folder.errorString();
        return {};
    }
    folder.setAutoRemove(false);
    if (!m_answerFolder.isEmpty())
        foldersInUse().remove(m_answerFolder);
    m_answerFolder = QDir::cleanPath(QFileInfo(folder.path()).absoluteFilePath());
    m_answerFolderLock = std::make_unique<ReadFolderLock>(m_answerFolder);
    foldersInUse().insert(m_answerFolder);
    return m_answerFolder;
}

void NetworkAsyncReader::issue(Read &read)
{
    read.sent = true;
    read.address = QUrl::fromEncoded(std::exchange(read.encodedAddress, {}));
    if (!read.connection.isEmpty())
        ++m_sentPerHost[read.connection];
    startLimitTimers(read);
    send(read, (read.options & ReadOption::Offline) != 0);
}

void NetworkAsyncReader::release(Read &read)
{
    if (!read.sent)
        return;
    read.sent = false;
    read.address = QUrl();
    if (read.connection.isEmpty())
        return;
    int &sent = m_sentPerHost[read.connection];
    sent = qMax(0, sent - 1);
    issueWaiting(read.connection);
}

void NetworkAsyncReader::issueWaiting(const QString &connection)
{
    QList<quint64> &waiting = m_waiting[connection];
    while (m_sentPerHost.value(connection) < ReadsPerHost && !waiting.isEmpty()) {
        Read *next = find(waiting.takeFirst());
        if (next && !next->finished && !next->sent)
            issue(*next);
    }
}

void NetworkAsyncReader::send(Read &read, bool fromCacheOnly)
{
    QNetworkRequest request(read.address);
    // The data arrives as the server holds it, so that sizes and files are what was asked for.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A read that may come from the cache is left to the manager's cache handling.
    if (read.limits.serviceAnswer && !fromCacheOnly && !(read.options & ReadOption::GetFromCacheIfNetFail))
        request.setAttribute(NetworkAccess::ServiceAnswerAttribute, true);
    if (fromCacheOnly) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
    } else if (read.options & ReadOption::GetNewestVersion) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    } else if (read.options & ReadOption::Resynchronize) {
        // A cached copy that looks stale is sent out with its validators, and an answer
        // "not modified" serves it: marking it stale makes the server decide.
        if (QAbstractNetworkCache *cache = m_manager->cache()) {
            QNetworkCacheMetaData meta = cache->metaData(read.address);
            if (meta.isValid()) {
                meta.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-1));
                cache->updateMetaData(meta);
            }
        }
    }

    QNetworkReply *reply = m_manager->get(request);
    reply->setReadBufferSize(ReplyBufferBytes);
    read.reply = reply;
    const quint64 number = read.number;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, number] { onMetaData(number); });
    connect(reply, &QIODevice::readyRead, this, [this, number] { onReadyRead(number); });
    connect(reply, &QNetworkReply::finished, this, [this, number] { onFinished(number); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, number] {
        if (Read *r = find(number))
            r->idle.start();
    });
    connect(reply, &QNetworkReply::redirected, this, [this, number](const QUrl &to) {
        if (Read *r = find(number)) {
            r->idle.start();
            post(number, ReadStatus::Redirecting, to.toString());
        }
    });
    read.idle.start();
}

void NetworkAsyncReader::startLimitTimers(Read &read)
{
    const quint64 number = read.number;
    if (read.limits.totalTimeoutMs > 0) {
        read.total.setSingleShot(true);
        connect(&read.total, &QTimer::timeout, this, [this, number] {
            Read *r = find(number);
            if (!r || r->finished)
                return;
            const int seconds = (r->limits.totalTimeoutMs + 999) / 1000;
            fail(*r, ReadError::TimedOut, u"The answer did not arrive whole within %1 second(s)."_s.arg(seconds));
        });
        read.total.start(read.limits.totalTimeoutMs);
    }
    if (read.limits.lowSpeedBytes > 0 && read.limits.lowSpeedSeconds > 0) {
        connect(&read.lowSpeed, &QTimer::timeout, this, [this, number] { onLowSpeedCheck(number); });
        read.lowSpeed.start(read.limits.lowSpeedSeconds * 1000);
    }
}

void NetworkAsyncReader::onLowSpeedCheck(quint64 number)
{
    Read *read = find(number);
    if (!read || read->finished)
        return;
    if (read->bytesRead - read->bytesAtLastCheck >= read->limits.lowSpeedBytes) {
        read->bytesAtLastCheck = read->bytesRead;
        return;
    }
    fail(*read, ReadError::TimedOut, u"Fewer than %1 byte(s) arrived in %2 second(s); the connection is taken as lost."_s
                                             .arg(read->limits.lowSpeedBytes)
                                             .arg(read->limits.lowSpeedSeconds));
}

bool NetworkAsyncReader::withinSizeLimit(Read &read, qint64 more)
{
    if (read.limits.maxBytes <= 0 || read.bytesRead + more <= read.limits.maxBytes)
        return true;
    fail(read, ReadError::Failed, u"The answer is larger than %1 bytes."_s.arg(read.limits.maxBytes));
    return false;
}

NetworkAsyncReader::Read *NetworkAsyncReader::find(quint64 read) const
{
    const auto it = m_reads.find(read);
    return it == m_reads.end() ? nullptr : it->second.get();
}

void NetworkAsyncReader::onMetaData(quint64 number)
{
    Read *read = find(number);
    if (!read || read->finished || !read->reply)
        return;
    read->idle.start();
    const QVariant status = read->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Redirections and failure pages carry no data of the read.
    if (status.isValid() && status.toInt() >= 300)
        return;
    const qint64 length = read->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (length > 0)
        read->bytesTotal = length;
    // An answer announced larger than the limit is refused before any of it is taken in.
    if (!withinSizeLimit(*read, qMax<qint64>(0, length)))
        return;
    openLocalFile(*read);
}

bool NetworkAsyncReader::openLocalFile(Read &read)
{
    if (read.file)
        return true;
    read.file = std::make_unique<QFile>(read.localFile);
    if (!read.file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SystemError::record(errno);
        fail(read, ReadError::Failed, read.file->errorString());
        return false;
    }
    QString type;
    if (read.reply)
        type = read.reply->header(QNetworkRequest::ContentTypeHeader).toString().section(u';', 0, 0).trimmed();
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(read.localFile, QMimeDatabase::MatchExtension).name();
    post(read.number, ReadStatus::MimeTypeAvailable, type);
    post(read.number, ReadStatus::BeginDownloadData, read.localFile);
    post(read.number, ReadStatus::CacheFileNameAvailable, read.localFile);
    return true;
}

void NetworkAsyncReader::onReadyRead(quint64 number)
{
    Read *read = find(number);
    if (!read || read->finished || !read->reply)
        return;
    read->idle.start();
    const QVariant status = read->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 300) {
        read->reply->readAll(); // a failure page; the read fails when it finishes
        return;
    }
    writeAvailable(*read);
}

void NetworkAsyncReader::writeAvailable(Read &read)
{
    if (!openLocalFile(read))
        return;
    const QByteArray bytes = read.reply->readAll();
    if (bytes.isEmpty() || !withinSizeLimit(read, bytes.size()))
        return;
    if (read.file->write(bytes) != bytes.size()) {
        SystemError::record(errno);
        fail(read, ReadError::Failed, read.file->errorString());
        return;
    }
    read.bytesRead += bytes.size();
    m_folderBytes += bytes.size();
    postData(read);
}

void NetworkAsyncReader::onFinished(quint64 number)
{
    Read *read = find(number);
    if (!read || read->finished || !read->reply)
        return;
    QNetworkReply *reply = read->reply;
    if (reply->error() != QNetworkReply::NoError) {
        fail(*read, NetworkAccess::readErrorOf(reply->error()), reply->errorString());
        return;
    }
    writeAvailable(*read);
    if (read->finished) // writing failed
        return;
    // A server that closes the connection early can leave a reply that reports no error but
    // holds only part of its body: what the headers announced must have arrived.
    if (read->bytesTotal > 0 && read->bytesRead < read->bytesTotal) {
        fail(*read, ReadError::ConnectionFailed,
             u"The connection closed after %1 of %2 bytes."_s.arg(read->bytesRead).arg(read->bytesTotal));
        return;
    }
    succeed(*read);
}

void NetworkAsyncReader::onIdle(quint64 number)
{
    Read *read = find(number);
    if (!read || read->finished)
        return;
    const int seconds = (m_settings.idleTimeoutMs + 999) / 1000;
    fail(*read, ReadError::TimedOut, u"No data arrived for %1 second(s); the connection is taken as lost."_s.arg(seconds));
}

void NetworkAsyncReader::succeed(Read &read)
{
    if (!openLocalFile(read))
        return;
    if (!read.file->flush()) {
        fail(read, ReadError::Failed, read.file->errorString());
        return;
    }
    read.file->close();
    detachReply(read);
    read.finished = true;
    release(read);
    read.idle.stop();
    read.total.stop();
    read.lowSpeed.stop();
    post(read.number, ReadStatus::EndDownloadData, read.localFile);

    read.completion.status = 1;
    read.completion.bytesRead = read.bytesRead;
    read.completion.localFile = read.localFile;
    end(read.number);
}

void NetworkAsyncReader::fail(Read &read, int error, const QString &text)
{
    detachReply(read);
    read.idle.stop();
    read.lowSpeed.stop();
    if (read.file) {
        read.file->close();
        read.file.reset();
    }
    // A copy in the cache may stand in for a network that failed.
    if ((read.options & ReadOption::GetFromCacheIfNetFail) && !read.triedCache && isNetworkFailure(error)
        && m_manager && m_manager->cache() && m_manager->cache()->metaData(read.address).isValid()) {
        read.triedCache = true;
        read.bytesRead = 0;
        send(read, true);
        return;
    }
    read.finished = true;
    read.total.stop();
    release(read);
    removeFolder(read.number);
    read.completion.status = 0;
    read.completion.error = error;
    read.completion.errorText = text;
    read.completion.bytesRead = read.bytesRead;
    read.completion.localFile = read.localFile;
    end(read.number);
}

void NetworkAsyncReader::detachReply(Read &read)
{
    if (QNetworkReply *reply = read.reply) {
        read.reply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        retire(reply);
    }
}

void NetworkAsyncReader::retire(QNetworkReply *reply)
{
    // Not deleteLater(): a job that sends thousands of requests from inside one event never
    // returns to the loop that would delete them, and every reply would stay until it ends.
    // A timer runs in any loop; by then the reply is out of its own signals.
    m_retired.append(reply);
    if (m_retired.size() == 1)
        QTimer::singleShot(0, this, &NetworkAsyncReader::deleteRetired);
}

void NetworkAsyncReader::deleteRetired()
{
    const QList<QPointer<QNetworkReply>> retired = std::exchange(m_retired, {});
    for (const QPointer<QNetworkReply> &reply : retired)
        delete reply.data();
}

void NetworkAsyncReader::post(quint64 number, int statusCode, const QString &statusText)
{
    const Read *read = find(number);
    if (!read)
        return;
    ReadProgress report{number, read->key, statusCode, statusText, read->bytesRead, read->bytesTotal};
    QMetaObject::invokeMethod(this, [this, report] {
        if (find(report.read))
            Q_EMIT progress(report);
    }, Qt::QueuedConnection);
}

void NetworkAsyncReader::postData(Read &read)
{
    // Data reports are merged while one waits to be delivered: it carries the latest sizes.
    if (read.dataReportPending)
        return;
    read.dataReportPending = true;
    const quint64 number = read.number;
    QMetaObject::invokeMethod(this, [this, number] {
        Read *r = find(number);
        if (!r)
            return;
        r->dataReportPending = false;
        Q_EMIT progress(ReadProgress{number, r->key, ReadStatus::DownloadingData, QString(), r->bytesRead, r->bytesTotal});
    }, Qt::QueuedConnection);
}

void NetworkAsyncReader::end(quint64 number)
{
    QMetaObject::invokeMethod(this, [this, number] {
        const auto it = m_reads.find(number);
        if (it == m_reads.end())
            return;
        ReadCompletion completion = it->second->completion;
        completion.read = number;
        completion.key = it->second->key;
        m_reads.erase(it); // the read is over before anyone hears of it
        Q_EMIT completed(completion);
    }, Qt::QueuedConnection);
}

int NetworkAsyncReader::cancel(quint64 number)
{
    const auto it = m_reads.find(number);
    if (it == m_reads.end())
        return ReadError::RefusesToCancel;
    Read &read = *it->second;
    detachReply(read);
    read.file.reset();
    release(read); // a read still waiting is passed over when its turn comes
    removeFolder(number); // what a stopped read left is of no use
    m_reads.erase(it);
    return ReadError::None;
}

void NetworkAsyncReader::discard(quint64 number)
{
    cancel(number);
    removeFolder(number);
}

void NetworkAsyncReader::removeFolder(quint64 number)
{
    if (const QString answer = m_answerFiles.take(number); !answer.isEmpty()) {
        QFile::remove(answer);
        return;
    }
    const QString folder = m_folders.take(number);
    m_locks.erase(number);
    if (!folder.isEmpty()) {
        foldersInUse().remove(folder);
        QDir(folder).removeRecursively();
    }
}

bool NetworkAsyncReader::isActive(quint64 number) const
{
    return find(number) != nullptr;
}

void NetworkAsyncReader::trimDataFolder()
{
    struct Entry
    {
        QString path;
        qint64 size = 0;
        QDateTime modified;
    };
    QList<Entry> entries;
    qint64 total = 0;
    if (m_settings.dataFolder.isEmpty())
        return;
    // Only folders of this reader's naming: whatever else lies there is not the reader's to delete.
    const QFileInfoList folders = QDir(m_settings.dataFolder)
            .entryInfoList({u"read-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : folders) {
        // A folder is as old as its newest file; an empty one as the folder itself.
        Entry entry{info.absoluteFilePath(), 0, QDateTime()};
        QDirIterator files(entry.path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            const QFileInfo file = files.fileInfo();
            entry.size += file.size();
            entry.modified = entry.modified.isValid() ? std::max(entry.modified, file.lastModified()) : file.lastModified();
        }
        if (!entry.modified.isValid())
            entry.modified = info.lastModified();
        total += entry.size;
        entries.append(entry);
    }
    m_folderBytes = total;
    m_trimAbove = m_settings.folderLimitBytes;
    if (total <= m_settings.folderLimitBytes)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    const QDateTime recent = QDateTime::currentDateTime().addMSecs(-m_settings.folderGraceMs);
    for (const Entry &entry : std::as_const(entries)) {
        if (total <= m_settings.folderLimitBytes)
            break;
        if (foldersInUse().contains(QDir::cleanPath(entry.path)))
            continue;
        const FolderUse use = folderUse(entry.path);
        if (use == FolderUse::Running || (use == FolderUse::Unknown && entry.modified > recent))
            continue;
        if (QDir(entry.path).removeRecursively())
            total -= entry.size;
    }
    m_folderBytes = total;
    // Reads still held keep the folder above the limit: the next look comes only after a
    // sixteenth of the limit more has been read, not before every read.
    if (total > m_settings.folderLimitBytes)
        m_trimAbove = total + m_settings.folderLimitBytes / 16;
}

} // namespace Parlon
