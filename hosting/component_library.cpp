// SPDX-License-Identifier: MIT
#include "component_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QThread>

using namespace Qt::StringLiterals;

QStringList ComponentLibrary::searchFolders()
{
    QStringList folders = qEnvironmentVariable("PARLON_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    const QString programFolder = QCoreApplication::applicationDirPath();
    folders << programFolder + "/../lib/parlon"_L1 << programFolder;
    return folders;
}

QStringList ComponentLibrary::filesRegistering(const QString &progId)
{
    QStringList files;
    for (const QString &folder : searchFolders()) {
        const QDir dir(folder);
        for (const QString &entry : dir.entryList({u"*.so"_s}, QDir::Files)) {
            const QString file = dir.absoluteFilePath(entry);
            const QPluginLoader loader(file);
            const QJsonArray ids = loader.metaData().value("MetaData"_L1).toObject().value("ProgIDs"_L1).toArray();
            const bool registers = std::any_of(ids.begin(), ids.end(), [&](const QJsonValue &id) {
                return id.toString().compare(progId, Qt::CaseInsensitive) == 0;
            });
            if (registers)
                files << file;
        }
    }
    return files;
}

ComponentLibrary::ComponentLibrary(const QString &progId)
    : m_progId(progId)
{
    search();
}

ComponentLibrary::ComponentLibrary(const QString &progId, ComponentLibraryLoader &loading)
    : m_progId(progId)
{
    loading.wait();
    const QString file = loading.fileName();
    if (file.isEmpty() || !take(file))
        search();
}

bool ComponentLibrary::take(const QString &file)
{
    QPluginLoader loader(file);
    m_factory = loader.instance();
    if (!m_factory) {
        m_error = loader.errorString();
        return false;
    }
    m_fileName = loader.fileName();
    m_error.clear();
    return true;
}

void ComponentLibrary::search()
{
    for (const QString &file : filesRegistering(m_progId)) {
        if (take(file))
            return;
    }
    if (m_error.isEmpty())
        m_error = u"No component library registers \"%1\" (searched: %2)."_s.arg(m_progId, searchFolders().join(", "_L1));
}

ComponentLibrary::~ComponentLibrary() = default;

QWidget *ComponentLibrary::create(QWidget *parent)
{
    if (!m_factory)
        return nullptr;
    QWidget *component = nullptr;
    const bool invoked = QMetaObject::invokeMethod(m_factory, "create", Qt::DirectConnection,
                                                   Q_RETURN_ARG(QWidget *, component),
                                                   Q_ARG(QString, m_progId), Q_ARG(QWidget *, parent));
    if (!invoked || !component)
        m_error = u"The library does not create \"%1\"."_s.arg(m_progId);
    return component;
}

QObject *ComponentLibrary::platform() const
{
    QObject *object = nullptr;
    if (m_factory)
        QMetaObject::invokeMethod(m_factory, "platform", Qt::DirectConnection, Q_RETURN_ARG(QObject *, object));
    return object;
}

ComponentLibraryLoader::ComponentLibraryLoader(const QString &progId)
    : m_thread(QThread::create([progId, loaded = m_loaded] {
        // The first file that loads is the one ComponentLibrary will take.
        for (const QString &file : ComponentLibrary::filesRegistering(progId)) {
            QPluginLoader loader(file);
            if (loader.load()) {
                *loaded = file;
                return;
            }
        }
    }))
{
    m_thread->setObjectName(u"component library loader"_s);
    m_thread->start();
}

ComponentLibraryLoader::~ComponentLibraryLoader()
{
    wait();
}

void ComponentLibraryLoader::wait()
{
    m_thread->wait();
}
