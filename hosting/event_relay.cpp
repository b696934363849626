// SPDX-License-Identifier: MIT
#include "event_relay.h"

#include "late_binding.h"

#include <QMetaMethod>

EventRelay::EventRelay(QObject *source, Handler handler, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_handler(std::move(handler))
{
    // Every signal goes to one slot index past this object's own methods; qt_metacall
    // catches it and asks which signal it was.
    const QMetaObject *mo = source->metaObject();
    const int slot = QObject::staticMetaObject.methodCount();
    for (int i = LateBinding::firstOwnMethod(mo); i < mo->methodCount(); ++i) {
        if (mo->method(i).methodType() == QMetaMethod::Signal)
            QMetaObject::connect(source, i, this, slot, Qt::DirectConnection);
    }
}

int EventRelay::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id == 0) {
        const QMetaMethod signal = m_source->metaObject()->method(senderSignalIndex());
        QVariantList args;
        for (int i = 0; i < signal.parameterCount(); ++i)
            args.append(QVariant(signal.parameterMetaType(i), arguments[i + 1]));
        if (m_handler)
            m_handler(signal.name(), signal.parameterNames(), args);
    }
    return id - 1;
}

// ---- Direct relay ----

// One event of the source: its handler and its parameters, worked out when the handler was
// set. Each signal of the event is connected to a slot of its own, the route's index past
// this object's own methods, so that an event finds its route without any lookup.
struct DirectEventRelay::Route
{
    QByteArray event;
    QList<LateBinding::Parameter> parameters;
    // The parameters' type ids, compared on every read.
    QList<int> typeIds;
    std::shared_ptr<const Handler> handler;
};

int DirectEventRelay::Arguments::count() const
{
    return int(m_route.parameters.size());
}

void *DirectEventRelay::Arguments::place(int i, int typeId, bool forWriting) const
{
    if (i < 0 || i >= m_route.parameters.size())
        return nullptr;
    const LateBinding::Parameter &parameter = m_route.parameters.at(i);
    if (m_route.typeIds.at(i) != typeId || typeId == QMetaType::UnknownType || (forWriting && !parameter.byReference))
        return nullptr;
    void *slot = m_arguments[i + 1];
    // A by-reference argument arrives as the address of the component's pointer.
    return parameter.byReference ? *static_cast<void **>(slot) : slot;
}

QVariant DirectEventRelay::Arguments::value(int i) const
{
    if (i < 0 || i >= m_route.parameters.size())
        return {};
    const LateBinding::Parameter &parameter = m_route.parameters.at(i);
    if (!parameter.type.isValid())
        return {};
    const void *at = parameter.byReference ? *static_cast<void *const *>(m_arguments[i + 1]) : m_arguments[i + 1];
    return at ? QVariant(parameter.type, at) : QVariant();
}

bool DirectEventRelay::Arguments::write(int i, const QVariant &value) const
{
    if (i < 0 || i >= m_route.parameters.size() || !m_route.parameters.at(i).byReference)
        return false;
    const QMetaType type = m_route.parameters.at(i).type;
    void *target = *static_cast<void **>(m_arguments[i + 1]);
    QVariant converted;
    if (!target || !type.isValid() || !LateBinding::convert(value, type, converted))
        return false;
    type.destruct(target);
    type.construct(target, converted.constData());
    return true;
}

DirectEventRelay::DirectEventRelay(QObject *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
}

DirectEventRelay::~DirectEventRelay() = default;

bool DirectEventRelay::on(const QByteArray &event, Handler handler)
{
    auto shared = std::make_shared<const Handler>(std::move(handler));
    bool known = false;
    for (const std::shared_ptr<Route> &route : std::as_const(m_routes)) {
        if (route->event == event) {
            route->handler = shared;
            known = true;
        }
    }
    if (known || !m_source)
        return known;
    const QMetaObject *mo = m_source->metaObject();
    const int firstSlot = QObject::staticMetaObject.methodCount();
    for (int i = LateBinding::firstOwnMethod(mo); i < mo->methodCount(); ++i) {
        const QMetaMethod signal = mo->method(i);
        if (signal.methodType() != QMetaMethod::Signal || signal.name() != event)
            continue;
        auto route = std::make_shared<Route>(Route{event, LateBinding::parameters(signal), {}, shared});
        for (const LateBinding::Parameter &parameter : std::as_const(route->parameters))
            route->typeIds.append(parameter.type.isValid() ? parameter.type.id() : int(QMetaType::UnknownType));
        const int slot = firstSlot + int(m_routes.size());
        m_routes.append(std::move(route));
        QMetaObject::connect(m_source, i, this, slot, Qt::DirectConnection);
        known = true;
    }
    return known;
}

int DirectEventRelay::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    const int routes = int(m_routes.size());
    if (id < routes) {
        // Held for the call: the handler may replace itself, add routes or delete this relay.
        const std::shared_ptr<const Route> route = m_routes.at(id);
        const std::shared_ptr<const Handler> handler = route->handler;
        if (*handler)
            (*handler)(Arguments(arguments, *route));
    }
    return id - routes;
}
