// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class ComponentLibraryLoader;
class QThread;

// Finds and loads the library that registers a component's programmatic identifier, and
// creates components from it by name. Hosts never link a component library; they find it at
// run time: in the folders of PARLON_PLUGIN_PATH (separated by ":"), then in ../lib/parlon
// beside the program, then beside the program itself.
class ComponentLibrary
{
public:
    explicit ComponentLibrary(const QString &progId);
    // Takes the library that loading loaded (after waiting for it), without searching again;
    // searches as above when it loaded none.
    ComponentLibrary(const QString &progId, ComponentLibraryLoader &loading);
    ~ComponentLibrary();

    bool isLoaded() const { return m_factory != nullptr; }
    QString errorString() const { return m_error; }
    QString fileName() const { return m_fileName; }

    // A new component as a child of parent, or null (see errorString).
    QWidget *create(QWidget *parent = nullptr);
    // The library's platform object (scripted message boxes and dialogs), when it has one.
    QObject *platform() const;

    static QStringList searchFolders();
    // The library files that register progId, in the order of the search.
    static QStringList filesRegistering(const QString &progId);

private:
    bool take(const QString &file);
    void search();

    QString m_progId;
    QString m_fileName;
    QString m_error;
    QPointer<QObject> m_factory;
};

// Loads the code of the library that registers a programmatic identifier on a thread of its
// own, so that a host can build its own widgets meanwhile: loading a library with everything
// it links takes about as long as making a window's controls. A ComponentLibrary made
// afterwards (on the host's thread, where the component is created) finds the code loaded.
// Nothing of the library runs on that thread but its loading. The destructor waits for it.
class ComponentLibraryLoader
{
public:
    explicit ComponentLibraryLoader(const QString &progId);
    ~ComponentLibraryLoader();
    ComponentLibraryLoader(const ComponentLibraryLoader &) = delete;
    ComponentLibraryLoader &operator=(const ComponentLibraryLoader &) = delete;

    // Returns when the load has ended (whether or not a library was found and loaded).
    void wait();
    // The library file loaded, once wait() has returned; empty when none could be.
    QString fileName() const { return *m_loaded; }

private:
    std::shared_ptr<QString> m_loaded = std::make_shared<QString>();
    std::unique_ptr<QThread> m_thread;
};
