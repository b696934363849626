// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

namespace LateBinding {
struct Parameter;
}

// Receives every signal (event) of an object, whatever its arguments, and hands each one to
// a callback at the moment it is raised, with its name and arguments. By-reference
// arguments arrive as pointers in variants (see LateBinding::dereference); a handler may
// write through them.
class EventRelay : public QObject
{
public:
    using Handler = std::function<void(const QByteArray &event, const QList<QByteArray> &names, const QVariantList &args)>;

    EventRelay(QObject *source, Handler handler, QObject *parent = nullptr);

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    QObject *m_source;
    Handler m_handler;
};

// Hands the events of an object that a host names to their handlers, with the arguments
// where the object raised them: nothing is copied or turned into a variant on the way, and a
// handler reads each argument it needs in place (and writes a by-reference one in place).
// For events raised thousands of times a second with many arguments, where making a variant
// of every argument of every event costs more than what the handler does with them.
class DirectEventRelay : public QObject
{
    // An event the relay handles (event_relay.cpp).
    struct Route;

public:
    // The arguments of one event, valid only while its handler runs.
    class Arguments
    {
    public:
        int count() const;
        // Argument i when it is a T, by value or by reference; null when it is of another
        // type (or there is no such argument), so that a host can fall back on value().
        template<typename T>
        const T *get(int i) const
        {
            return static_cast<const T *>(place(i, QMetaType::fromType<T>().id(), false));
        }
        // Writes a by-reference argument of type T; false for one passed by value or of
        // another type.
        template<typename T>
        bool set(int i, const T &value) const
        {
            T *target = static_cast<T *>(place(i, QMetaType::fromType<T>().id(), true));
            if (target)
                *target = value;
            return target != nullptr;
        }
        // A copy of argument i, whatever its type (by-reference ones as the value pointed at).
        QVariant value(int i) const;
        // Writes a by-reference argument, converting the value to its type; false for one
        // passed by value or a value that does not convert.
        bool write(int i, const QVariant &value) const;

    private:
        friend class DirectEventRelay;
        Arguments(void **arguments, const Route &route)
            : m_arguments(arguments)
            , m_route(route)
        {
        }
        void *place(int i, int typeId, bool forWriting) const;

        void **m_arguments;
        const Route &m_route;
    };
    using Handler = std::function<void(const Arguments &args)>;

    explicit DirectEventRelay(QObject *source, QObject *parent = nullptr);
    ~DirectEventRelay() override;

    // Sends the source's events of that name to the handler, replacing an earlier one; false
    // when the source raises no event of that name.
    bool on(const QByteArray &event, Handler handler);

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    QPointer<QObject> m_source;
    QList<std::shared_ptr<Route>> m_routes;
};
