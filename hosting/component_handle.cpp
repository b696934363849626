#include "component_handle.h"

#include "component_library.h"

#include <QHash>
#include <QMetaMethod>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcComponentCalls, "parlon.hosting.calls")

namespace {

ComponentHandle::EventArgs::Passing passingOf(QMetaType type)
{
    ComponentHandle::EventArgs::Passing passing;
    const QByteArray name = type.name() ? QByteArray(type.name()) : QByteArray();
    passing.byReference = name.endsWith('*');
    if (passing.byReference)
        passing.pointee = QMetaType::fromName(name.chopped(1).trimmed());
    return passing;
}

} // namespace

QVariant ComponentHandle::EventArgs::value(int i) const
{
    if (i < 0 || i >= raw.size())
        return {};
    const Passing how = i < passing.size() ? passing.at(i) : passingOf(raw.at(i).metaType());
    if (!how.byReference)
        return raw.at(i);
    void *const *target = static_cast<void *const *>(raw.at(i).constData());
    if (!how.pointee.isValid() || !*target)
        return {};
    return QVariant(how.pointee, *target);
}

bool ComponentHandle::EventArgs::write(int i, const QVariant &value) const
{
    if (i < 0 || i >= raw.size())
        return false;
    const Passing how = i < passing.size() ? passing.at(i) : passingOf(raw.at(i).metaType());
    if (!how.byReference)
        return false;
    void *const *target = static_cast<void *const *>(raw.at(i).constData());
    if (!*target || !how.pointee.isValid())
        return false;
    QVariant converted;
    if (!LateBinding::convert(value, how.pointee, converted))
        return false;
    how.pointee.destruct(*target);
    how.pointee.construct(*target, converted.constData());
    return true;
}

// Hands the component's events to their handlers. Only events that have a handler are
// connected, each signal to a slot of its own, so that an event finds its handler, argument
// names and argument types by that slot, all worked out when the handler was set: the
// component raises some events thousands of times a second, and looking the signal up by
// sender and its name, parameter names and types up by name again on every one of them
// cost more than most handlers.
class ComponentHandle::EventDispatch : public QObject
{
public:
    EventDispatch(QObject *component, QObject *parent)
        : QObject(parent)
        , m_component(component)
    {
    }

    // Sends every signal of that name to the handler (replacing an earlier one); false when
    // the component raises no event of that name.
    bool handle(const QByteArray &event, EventHandler handler)
    {
        auto shared = std::make_shared<const EventHandler>(std::move(handler));
        bool known = false;
        for (Route &route : m_routes) {
            if (route.event == event) {
                route.handler = shared;
                known = true;
            }
        }
        if (known)
            return true;
        const QMetaObject *mo = m_component->metaObject();
        const int firstSlot = QObject::staticMetaObject.methodCount();
        for (int i = LateBinding::firstOwnMethod(mo); i < mo->methodCount(); ++i) {
            const QMetaMethod signal = mo->method(i);
            if (signal.methodType() != QMetaMethod::Signal || signal.name() != event)
                continue;
            Route route;
            route.event = event;
            route.names = signal.parameterNames();
            for (int p = 0; p < signal.parameterCount(); ++p) {
                route.types.append(signal.parameterMetaType(p));
                route.passing.append(passingOf(signal.parameterMetaType(p)));
            }
            route.handler = shared;
            const int slot = firstSlot + int(m_routes.size());
            m_routes.append(std::move(route));
            QMetaObject::connect(m_component, i, this, slot, Qt::DirectConnection);
            known = true;
        }
        return known;
    }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override
    {
        id = QObject::qt_metacall(call, id, arguments);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < m_routes.size()) {
            const Route &route = m_routes.at(id);
            EventArgs args{route.names, {}, route.passing};
            args.raw.reserve(route.types.size());
            for (int i = 0; i < route.types.size(); ++i)
                args.raw.append(QVariant(route.types.at(i), arguments[i + 1]));
            // Held for the call: the handler may replace itself or add handlers.
            const std::shared_ptr<const EventHandler> handler = route.handler;
            if (*handler)
                (*handler)(args);
        }
        return id - int(m_routes.size());
    }

private:
    struct Route
    {
        QByteArray event;
        QList<QByteArray> names;
        QList<QMetaType> types;
        QList<EventArgs::Passing> passing;
        std::shared_ptr<const EventHandler> handler;
    };

    QObject *m_component;
    QList<Route> m_routes;
};

ComponentHandle::ComponentHandle(QObject *component, QObject *parent)
    : QObject(parent)
    , m_component(component)
{
    if (component)
        m_dispatch = new EventDispatch(component, this);
}

ComponentHandle::~ComponentHandle() = default;

void ComponentHandle::failed(const QByteArray &member, const QString &error)
{
    m_lastError = error;
    ++m_failures;
    qCWarning(lcComponentCalls, "%s: %s", member.constData(), qUtf8Printable(error));
}

ComponentHandle *ComponentHandle::placeOn(QWidget *window, ComponentLibrary &library, QString *error)
{
    QWidget *component = library.create(window);
    if (!component) {
        if (error)
            *error = library.errorString();
        return new ComponentHandle(nullptr, window);
    }
    component->setObjectName(QStringLiteral("Kiv"));
    component->setAccessibleName(QStringLiteral("Kiv"));
    return new ComponentHandle(component, window);
}

LateBinding::CallResult ComponentHandle::invoke(const QByteArray &member, QVariantList &args)
{
    m_lastError.clear();
    if (!m_component) {
        LateBinding::CallResult result;
        result.failure = LateBinding::Failure::UnknownMember;
        result.error = u"The component is gone."_s;
        failed(member, result.error);
        return result;
    }
    LateBinding::CallResult result = LateBinding::call(m_component, member, args);
    if (!result.ok())
        failed(member, result.error);
    return result;
}

QVariant ComponentHandle::call(const QByteArray &member, QVariantList args)
{
    const LateBinding::CallResult result = invoke(member, args);
    return result.ok() ? result.value : QVariant();
}

bool ComponentHandle::set(const QByteArray &property, const QVariant &value)
{
    m_lastError.clear();
    if (!m_component) {
        failed(property, u"The component is gone."_s);
        return false;
    }
    const LateBinding::CallResult result = LateBinding::writeProperty(m_component, property, value);
    if (!result.ok())
        failed(property, result.error);
    return result.ok();
}

bool ComponentHandle::has(const QByteArray &member) const
{
    if (!m_component)
        return false;
    const QList<LateBinding::Member> members = LateBinding::members(m_component->metaObject());
    return std::any_of(members.begin(), members.end(), [&](const LateBinding::Member &m) { return m.name == member; });
}

void ComponentHandle::on(const QByteArray &event, EventHandler handler)
{
    if (m_component && !m_dispatch->handle(event, std::move(handler)))
        failed(event, u"The component raises no event of this name."_s);
}
