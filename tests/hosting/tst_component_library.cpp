// SPDX-License-Identifier: MIT
// Finding and loading component libraries by programmatic identifier, with the library's code
// loaded on a thread of its own ahead of the component's creation.

#include "component_library.h"

#include <QPointer>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

class ComponentLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadedAheadCreatesOnTheHostThread()
    {
        // The first load of the library in this process happens on the loader's thread.
        ComponentLibraryLoader loading(u"parlon.kiv"_s);
        ComponentLibrary library(u"Parlon.Kiv"_s, loading);
        QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
        QVERIFY(!loading.fileName().isEmpty());
        QCOMPARE(library.fileName(), loading.fileName());
        QVERIFY(ComponentLibrary::filesRegistering(u"Parlon.Kiv"_s).contains(loading.fileName()));
        QWidget window;
        QPointer<QWidget> component = library.create(&window);
        QVERIFY2(component, qPrintable(library.errorString()));
        QCOMPARE(component->thread(), QThread::currentThread());
        QCOMPARE(component->parentWidget(), &window);
        QVERIFY(library.platform());
        QCOMPARE(library.platform()->thread(), QThread::currentThread());
    }

    void unknownIdentifierEndsTheLoadAndIsReported()
    {
        ComponentLibraryLoader loading(u"No.Such.Component"_s);
        loading.wait();
        QVERIFY(loading.fileName().isEmpty());
        QVERIFY(ComponentLibrary::filesRegistering(u"No.Such.Component"_s).isEmpty());
        // With nothing loaded ahead, the library searches itself and reports what it missed.
        ComponentLibrary library(u"No.Such.Component"_s, loading);
        QVERIFY(!library.isLoaded());
        QVERIFY(!library.create());
        QVERIFY2(library.errorString().contains(u"No component library registers \"No.Such.Component\""_s),
                 qPrintable(library.errorString()));
    }
};

QTEST_MAIN(ComponentLibraryTest)
#include "tst_component_library.moc"
