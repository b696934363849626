#pragma once

#include "late_binding.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>

class ComponentLibrary;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcComponentCalls)

// What a window does with a component it hosts, by name: calls whose failure is reported
// in the log (category "parlon.hosting.calls") instead of being dropped, and handlers for
// the component's events by their names. A member the component does not have fails like
// any other call: logged, with an invalid result.
class ComponentHandle : public QObject
{
public:
    // Arguments of an event as the component raised it; by-reference ones are pointers in
    // variants (value() reads through them, and a handler may write through them).
    struct EventArgs
    {
        // How an argument is passed, found once per event rather than from its type's name
        // on every read: by reference, to a value of type pointee (invalid when the type is
        // unknown, as for an object pointer), or by value.
        struct Passing
        {
            bool byReference = false;
            QMetaType pointee;
        };
        QList<QByteArray> names;
        QVariantList raw;
        // One entry per argument when the handle knows them; otherwise each argument's
        // passing is worked out from its type's name.
        QList<Passing> passing;
        QVariant value(int i) const;
        // Writes through a by-reference argument; false when it was passed by value.
        bool write(int i, const QVariant &value) const;
    };
    using EventHandler = std::function<void(const EventArgs &args)>;

    explicit ComponentHandle(QObject *component, QObject *parent = nullptr);
    ~ComponentHandle() override;

    // Creates a component of the library as a child control of window, named "Kiv" for form
    // translation, tests and screen readers, and returns the window's handle on it. When the
    // library cannot create one, the handle has no component and error (when given) says why.
    static ComponentHandle *placeOn(QWidget *window, ComponentLibrary &library, QString *error = nullptr);

    QObject *component() const { return m_component; }
    bool isValid() const { return m_component != nullptr; }

    // Calls a member (or reads a property) with the given arguments. A failure is logged and
    // gives an invalid value; lastError() tells what went wrong.
    QVariant call(const QByteArray &member, QVariantList args = {});
    // As call, with what the member wrote into by-reference arguments left in args.
    LateBinding::CallResult invoke(const QByteArray &member, QVariantList &args);
    QVariant get(const QByteArray &property) { return call(property); }
    bool set(const QByteArray &property, const QVariant &value);
    // Whether the component has a member (method, property or event) of that name.
    bool has(const QByteArray &member) const;

    QString lastError() const { return m_lastError; }
    int failureCount() const { return m_failures; }

    // Runs the handler each time the component raises the event; an event of a name the
    // component does not raise is logged once, here.
    void on(const QByteArray &event, EventHandler handler);

private:
    class EventDispatch;

    void failed(const QByteArray &member, const QString &error);

    QPointer<QObject> m_component;
    EventDispatch *m_dispatch = nullptr;
    QString m_lastError;
    int m_failures = 0;
};
