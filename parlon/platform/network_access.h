#pragma once

#include <QString>

class QNetworkAccessManager;
class QObject;

namespace Parlon::NetworkAccess {

// The network access of one component: a manager whose disk cache lives in cacheFolder
// (shared by every component of the user), and which follows redirections unless they lead
// to a less safe scheme. The reader, the connection test and the translation engine's
// synchronous reads all go through it.
QNetworkAccessManager *createManager(const QString &cacheFolder, QObject *parent);

} // namespace Parlon::NetworkAccess
