#include "network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>

namespace Parlon::NetworkAccess {

QNetworkAccessManager *createManager(const QString &cacheFolder, QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(cacheFolder);
    manager->setCache(cache); // the manager takes the cache over
    return manager;
}

} // namespace Parlon::NetworkAccess
