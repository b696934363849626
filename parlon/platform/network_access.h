// SPDX-License-Identifier: MIT
#pragma once

#include "async_reader.h"

#include <QNetworkReply>
#include <QString>

class QNetworkAccessManager;
class QObject;
class QUrl;

namespace Parlon::NetworkAccess {

// The network access of one component: a manager whose disk cache lives in cacheFolder
// (shared by every component of the user), and which follows redirections unless they lead
// to a less safe scheme. The reader, the connection test and the translation engine's
// synchronous reads all go through it.
QNetworkAccessManager *createManager(const QString &cacheFolder, QObject *parent);

// Marks a GET of a short service answer (a translation, a detection). Through a manager made by
// createManager such a request goes over a connection kept open from one request to the next
// and read in large pieces, and its answer is not stored in the disk cache: the services mark
// their answers as not to be served from a cache, so storing them would only cost time.
constexpr QNetworkRequest::Attribute ServiceAnswerAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

// The request form of an address written as text. Escapes stay as they are written; an
// address cut at a fixed length may end inside one ("...%D0%B"), and such an address still
// reaches the server exactly as written, through any manager made by createManager (the
// toolkit's URLs alone would re-encode every "%" of it).
QUrl addressUrl(const QString &address);

// Downloads address into file and returns when the transfer has ended; events other than
// the user's input run meanwhile (the manager may be destroyed by them: the download then
// fails). A transfer that receives nothing for idleTimeoutMs fails, and so does one past the
// limits; the data goes to the file as it arrives, so that memory holds little of it. The
// file is written whole or not at all. Returns ReadError::None on success, else the failure
// number of AsyncReader, with errorText (when given) saying what happened.
int downloadToFile(QNetworkAccessManager *manager, const QUrl &address, const QString &file, int idleTimeoutMs,
                   const ReadLimits &limits = {}, QString *errorText = nullptr);
int downloadToFile(QNetworkAccessManager *manager, const QString &address, const QString &file, int idleTimeoutMs,
                   const ReadLimits &limits = {}, QString *errorText = nullptr);
// The failure number of AsyncReader a reply's error stands for.
int readErrorOf(QNetworkReply::NetworkError error);
// Removes an address from the manager's cache, so that its next read goes to the server.
void forgetCachedAddress(QNetworkAccessManager *manager, const QUrl &address);

} // namespace Parlon::NetworkAccess
