// SPDX-License-Identifier: MIT
#include "late_binding.h"

#include "member_error.h"

#include <QImage>
#include <QMetaMethod>
#include <QPixmap>
#include <QMetaProperty>
#include <QMutex>
#include <QHash>
#include <QStringList>
#include <QVarLengthArray>
#include <QWidget>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace LateBinding {
namespace {

// The toolkit class the object's own interface is built on: its members are not the
// object's interface.
const QMetaObject *baseOf(const QMetaObject *mo)
{
    for (const QMetaObject *m = mo; m; m = m->superClass()) {
        if (m == &QWidget::staticMetaObject || m == &QObject::staticMetaObject)
            return m;
    }
    return &QObject::staticMetaObject;
}

bool classInfoFlag(const QMetaObject *mo, const QByteArray &key)
{
    return mo->indexOfClassInfo(key.constData()) >= 0;
}

QMetaType pointeeType(const QByteArray &pointerTypeName)
{
    QByteArray name = pointerTypeName;
    name.chop(1);
    return QMetaType::fromName(name.trimmed());
}

Parameter parameterOf(const QMetaMethod &method, int i, const QList<QByteArray> &names)
{
    Parameter p;
    p.name = names.value(i);
    const QByteArray type = method.parameterTypeName(i);
    p.byReference = type.endsWith('*') && !type.startsWith("QObject") && !type.startsWith("QWidget");
    p.type = p.byReference ? pointeeType(type) : method.parameterMetaType(i);
    return p;
}

// A public method of the object's own interface, with what a call needs to know of it.
struct KnownMethod
{
    int index = -1;
    QList<Parameter> parameters;
    bool described = false; // parameters read
};

// The public methods of the object's own interface with this name. Hosts call the same few
// members again and again (a language list is read item by item), so the methods and their
// parameters are gathered once per class instead of on every call. An answer is checked
// against the class before it is used: a class of a library loaded again may sit where
// another one was.
QList<KnownMethod> methodsNamed(const QMetaObject *mo, const QByteArray &name)
{
    struct ClassMethods
    {
        QByteArray className;
        int methodCount = 0;
        QHash<QByteArray, QList<KnownMethod>> byName;
    };
    static QMutex lock;
    static QHash<const QMetaObject *, ClassMethods> known;
    const QMutexLocker locked(&lock);
    ClassMethods &entry = known[mo];
    if (entry.methodCount != mo->methodCount() || entry.className != mo->className()) {
        entry = ClassMethods{QByteArray(mo->className()), mo->methodCount(), {}};
        for (int i = baseOf(mo)->methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod method = mo->method(i);
            if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public)
                entry.byName[method.name()].append(KnownMethod{i, {}, false});
        }
    }
    const auto found = entry.byName.find(name);
    if (found == entry.byName.end())
        return {};
    for (KnownMethod &method : *found) {
        if (!method.described) {
            method.parameters = parameters(mo->method(method.index));
            method.described = true;
        }
    }
    return *found;
}

// Whether the object carries the error its member raised. Read only when it is there: the
// name is looked up among every declared property first, which would cost more than most
// calls.
bool hasMemberError(const QObject *object)
{
    return object->dynamicPropertyNames().contains(QByteArrayView(MemberErrorProperty));
}

QString friendlyType(QMetaType type)
{
    return typeName(type);
}

std::optional<qlonglong> parseInteger(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith("0x"_L1, Qt::CaseInsensitive) || t.startsWith("-0x"_L1, Qt::CaseInsensitive)) {
        const bool negative = t.startsWith(u'-');
        v = t.mid(negative ? 3 : 2).toLongLong(&ok, 16);
        if (negative)
            v = -v;
    } else {
        v = t.toLongLong(&ok, 10);
    }
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

template<typename T>
bool fitInteger(const QVariant &value, QVariant &converted, QString *error)
{
    std::optional<qlonglong> number;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        number = parseInteger(value.toString());
    else if (value.typeId() == QMetaType::Bool)
        number = value.toBool() ? -1 : 0;
    else if (value.canConvert<qlonglong>())
        number = value.toLongLong();
    if (!number) {
        if (error)
            *error = u"'%1' is not a whole number"_s.arg(value.toString());
        return false;
    }
    if (*number < qlonglong(std::numeric_limits<T>::min()) || *number > qlonglong(std::numeric_limits<T>::max())) {
        if (error)
            *error = u"%1 is out of range"_s.arg(*number);
        return false;
    }
    converted = QVariant::fromValue(T(*number));
    return true;
}

// A variant whose data() is a value of type: a variant parameter needs a QVariant that
// holds a QVariant, which QVariant::fromValue would flatten.
QVariant storageFor(QMetaType type, const QVariant &value)
{
    if (type.id() == QMetaType::QVariant)
        return QVariant(QMetaType::fromType<QVariant>(), &value);
    return value;
}

// Whether a by-reference argument came back as it went in. Pictures have no comparison of
// their own; a picture that was not written keeps its cache key.
bool unchanged(const QVariant &before, const QVariant &after)
{
    if (before.metaType() != after.metaType())
        return false;
    if (after.typeId() == QMetaType::QPixmap)
        return before.value<QPixmap>().cacheKey() == after.value<QPixmap>().cacheKey();
    if (after.typeId() == QMetaType::QImage)
        return before.value<QImage>().cacheKey() == after.value<QImage>().cacheKey();
    return before == after;
}

QVariant fromStorage(const QVariant &storage)
{
    if (storage.metaType().id() == QMetaType::QVariant)
        return *static_cast<const QVariant *>(storage.constData());
    return storage;
}

} // namespace

QList<Parameter> parameters(const QMetaMethod &method)
{
    QList<Parameter> list;
    const QList<QByteArray> names = method.parameterNames();
    for (int i = 0; i < method.parameterCount(); ++i)
        list.append(parameterOf(method, i, names));
    return list;
}

int firstOwnMethod(const QMetaObject *metaObject)
{
    return baseOf(metaObject)->methodCount();
}

QString typeName(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString: return u"string"_s;
    case QMetaType::QVariant: return u"variant"_s;
    case QMetaType::QByteArray: return u"bytes"_s;
    case QMetaType::QStringList: return u"string list"_s;
    case QMetaType::QVariantList: return u"list"_s;
    case QMetaType::Short: return u"short"_s;
    case QMetaType::Int: return u"int"_s;
    case QMetaType::Bool: return u"bool"_s;
    case QMetaType::Double: return u"double"_s;
    case QMetaType::UnknownType: return u"?"_s;
    default: return QString::fromLatin1(type.name());
    }
}

QList<Member> members(const QMetaObject *mo)
{
    QList<Member> list;
    const QMetaObject *base = baseOf(mo);
    for (int i = base->propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty property = mo->property(i);
        Member m;
        m.kind = Member::Kind::Property;
        m.name = property.name();
        m.resultType = property.metaType();
        m.writable = property.isWritable();
        m.hidden = classInfoFlag(mo, "Hidden:" + m.name);
        list.append(m);
    }
    QList<Member> methods;
    QList<Member> events;
    for (int i = base->methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        if (method.access() != QMetaMethod::Public && method.methodType() != QMetaMethod::Signal)
            continue;
        const bool isEvent = method.methodType() == QMetaMethod::Signal;
        if (!isEvent && method.methodType() != QMetaMethod::Method)
            continue;
        QList<Member> &target = isEvent ? events : methods;
        const QByteArray name = method.name();
        // moc gives an optional argument's method one entry per arity; the longest carries
        // every parameter, the shorter ones tell how many are required.
        auto existing = std::find_if(target.begin(), target.end(), [&](const Member &m) { return m.name == name; });
        if (existing == target.end()) {
            Member m;
            m.kind = classInfoFlag(mo, "Property:" + name) ? Member::Kind::Property
                    : isEvent ? Member::Kind::Event : Member::Kind::Method;
            m.name = name;
            m.resultType = method.returnMetaType();
            m.hidden = classInfoFlag(mo, "Hidden:" + name);
            m.parameters = parameters(method);
            target.append(m);
            existing = target.end() - 1;
        } else if (method.parameterCount() > existing->parameters.size()) {
            QList<Parameter> all = parameters(method);
            for (int p = 0; p < existing->parameters.size(); ++p)
                all[p].optional = existing->parameters[p].optional;
            for (int p = int(existing->parameters.size()); p < all.size(); ++p)
                all[p].optional = true;
            existing->parameters = all;
        } else {
            for (int p = method.parameterCount(); p < existing->parameters.size(); ++p)
                existing->parameters[p].optional = true;
        }
    }
    // Properties that take arguments are listed with the properties.
    list.append(methods);
    std::stable_partition(list.begin(), list.end(), [](const Member &m) { return m.kind == Member::Kind::Property; });
    list.append(events);
    return list;
}

QString describe(const Member &m)
{
    QString kind;
    switch (m.kind) {
    case Member::Kind::Property: kind = u"property"_s; break;
    case Member::Kind::Method: kind = u"method"_s; break;
    case Member::Kind::Event: kind = u"event"_s; break;
    }
    QString text = kind + u' ' + QString::fromLatin1(m.name);
    const bool takesArguments = !m.parameters.isEmpty() || m.kind != Member::Kind::Property;
    if (takesArguments) {
        QStringList params;
        for (const Parameter &p : m.parameters) {
            QString one = QString::fromLatin1(p.name) + ": "_L1 + friendlyType(p.type) + (p.byReference ? " &"_L1 : ""_L1);
            params << (p.optional ? u'[' + one + u']' : one);
        }
        text += u'(' + params.join(", "_L1) + u')';
    }
    if (m.resultType.isValid() && m.resultType.id() != QMetaType::Void)
        text += ": "_L1 + friendlyType(m.resultType);
    if (m.kind == Member::Kind::Property)
        text += m.writable ? " (read/write)"_L1 : " (read)"_L1;
    if (m.hidden)
        text += " hidden"_L1;
    return text;
}

bool convert(const QVariant &value, QMetaType type, QVariant &converted, QString *error)
{
    // Most arguments come with the parameter's own type; numbers and texts of it go as they
    // are.
    if (value.typeId() == type.id()) {
        switch (type.id()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::UChar:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QString:
        case QMetaType::QByteArray:
            converted = value;
            return true;
        default:
            break;
        }
    }
    switch (type.id()) {
    case QMetaType::QVariant:
        converted = value;
        return true;
    case QMetaType::QString:
        converted = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        return true;
    case QMetaType::Bool: {
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            if (t == "true"_L1 || t == "false"_L1) {
                converted = t == "true"_L1;
                return true;
            }
            if (const std::optional<qlonglong> n = parseInteger(t)) {
                converted = *n != 0;
                return true;
            }
            if (error)
                *error = u"'%1' is not a boolean (true or false)"_s.arg(value.toString());
            return false;
        }
        converted = value.toBool();
        return true;
    }
    case QMetaType::Short: return fitInteger<short>(value, converted, error);
    case QMetaType::UShort: return fitInteger<ushort>(value, converted, error);
    case QMetaType::Int: return fitInteger<int>(value, converted, error);
    case QMetaType::UInt: return fitInteger<uint>(value, converted, error);
    case QMetaType::LongLong: return fitInteger<qlonglong>(value, converted, error);
    case QMetaType::UChar: return fitInteger<uchar>(value, converted, error);
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok) {
            if (error)
                *error = u"'%1' is not a number"_s.arg(value.toString());
            return false;
        }
        converted = type.id() == QMetaType::Float ? QVariant(float(d)) : QVariant(d);
        return true;
    }
    case QMetaType::QByteArray: {
        if (value.typeId() == QMetaType::QByteArray) {
            converted = value;
            return true;
        }
        const QString hex = value.toString().remove(u' ');
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        if (hex.size() % 2 != 0 || bytes.toHex() != hex.toLower().toLatin1()) {
            if (error)
                *error = u"'%1' is not hexadecimal bytes"_s.arg(value.toString());
            return false;
        }
        converted = bytes;
        return true;
    }
    case QMetaType::QStringList:
        converted = value.typeId() == QMetaType::QString ? QVariant(value.toString().split(u'\n')) : QVariant(value.toStringList());
        return true;
    case QMetaType::QPixmap:
    case QMetaType::QImage: {
        // A picture is given as a picture, or as the name of a picture file (empty: none).
        QImage image;
        if (value.typeId() == QMetaType::QPixmap) {
            image = value.value<QPixmap>().toImage();
        } else if (value.typeId() == QMetaType::QImage) {
            image = value.value<QImage>();
        } else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            const QString file = value.toString();
            if (!file.isEmpty() && !image.load(file)) {
                if (error)
                    *error = u"'%1' is not a picture file"_s.arg(file);
                return false;
            }
        } else {
            if (error)
                *error = u"can not pass '%1' as a picture"_s.arg(value.toString());
            return false;
        }
        converted = type.id() == QMetaType::QImage ? QVariant(image) : QVariant(QPixmap::fromImage(image));
        return true;
    }
    default:
        break;
    }
    // A window or control goes to a parameter of any class it is an instance of.
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        const QMetaObject *wanted = type.metaObject();
        if (value.metaType().flags() & QMetaType::PointerToQObject && (!object || !wanted || object->metaObject()->inherits(wanted))) {
            converted = QVariant(type, &object);
            return true;
        }
        if (error)
            *error = u"can not pass '%1' as %2"_s.arg(value.toString(), typeName(type));
        return false;
    }
    if (value.metaType() == type) {
        converted = value;
        return true;
    }
    QVariant copy = value;
    if (copy.convert(type)) {
        converted = copy;
        return true;
    }
    if (error)
        *error = u"can not pass '%1' as %2"_s.arg(value.toString(), typeName(type));
    return false;
}

QString format(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QStringList: return value.toStringList().join(u'\n');
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << format(item);
        return items.join(u'\n');
    }
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QPixmap: {
        const QSize size = value.value<QPixmap>().size();
        return u"picture %1 x %2"_s.arg(qMax(0, size.width())).arg(qMax(0, size.height()));
    }
    case QMetaType::QImage: {
        const QSize size = value.value<QImage>().size();
        return u"picture %1 x %2"_s.arg(qMax(0, size.width())).arg(qMax(0, size.height()));
    }
    default: break;
    }
    const QByteArray type = value.metaType().name() ? QByteArray(value.metaType().name()) : QByteArray();
    if (type.endsWith('*')) {
        const QVariant pointee = dereference(value);
        return pointee.isValid() ? format(pointee) : QString();
    }
    if (value.metaType().flags() & QMetaType::IsEnumeration)
        return QString::number(value.toLongLong());
    return value.toString();
}

QVariant dereference(const QVariant &value)
{
    const QByteArray type = value.metaType().name() ? QByteArray(value.metaType().name()) : QByteArray();
    if (!type.endsWith('*'))
        return value;
    const QMetaType pointee = pointeeType(type);
    void *const *pointer = static_cast<void *const *>(value.constData());
    if (!pointee.isValid() || !*pointer)
        return {};
    return QVariant(pointee, *pointer);
}

CallResult call(QObject *object, const QByteArray &name, QVariantList &args)
{
    CallResult result;
    const QMetaObject *mo = object->metaObject();
    const QMetaObject *base = baseOf(mo);

    const QList<KnownMethod> candidates = methodsNamed(mo, name);
    const KnownMethod *chosen = nullptr;
    const bool nameKnown = !candidates.isEmpty();
    int mostParameters = -1;
    int fewestParameters = std::numeric_limits<int>::max();
    for (const KnownMethod &method : candidates) {
        const int count = int(method.parameters.size());
        mostParameters = qMax(mostParameters, count);
        fewestParameters = qMin(fewestParameters, count);
        if (count == args.size())
            chosen = &method;
    }

    if (!nameKnown) {
        const int propertyIndex = mo->indexOfProperty(name.constData());
        if (propertyIndex < base->propertyCount()) {
            result.failure = Failure::UnknownMember;
            result.error = u"Unknown member '%1'."_s.arg(QString::fromLatin1(name));
            return result;
        }
        if (!args.isEmpty()) {
            result.failure = Failure::ArgumentCount;
            result.error = u"The property '%1' takes no arguments."_s.arg(QString::fromLatin1(name));
            return result;
        }
        result.value = mo->property(propertyIndex).read(object);
        return result;
    }
    if (!chosen) {
        result.failure = Failure::ArgumentCount;
        result.error = fewestParameters == mostParameters
                ? u"'%1' takes %2 argument(s), not %3."_s.arg(QString::fromLatin1(name)).arg(mostParameters).arg(args.size())
                : u"'%1' takes %2 to %3 arguments, not %4."_s.arg(QString::fromLatin1(name)).arg(fewestParameters).arg(mostParameters).arg(args.size());
        return result;
    }

    // Storage for every argument; by-reference parameters get a pointer to their value.
    const QList<Parameter> &parameters = chosen->parameters;
    const QMetaMethod method = mo->method(chosen->index);
    const int count = int(parameters.size());
    // Held on the stack for the usual few arguments: hosts make such calls by the hundred.
    QVarLengthArray<QVariant, 8> values(count);
    QVarLengthArray<QVariant, 8> before(count);
    QVarLengthArray<void *, 8> pointers(count, nullptr);
    QVarLengthArray<void *, 9> argv(count + 1, nullptr);
    for (int i = 0; i < count; ++i) {
        const Parameter &p = parameters.at(i);
        QString why;
        if (!p.type.isValid() || !convert(args.at(i), p.type, values[i], &why)) {
            result.failure = Failure::BadArgument;
            result.error = u"Argument %1 (%2) of '%3': %4."_s.arg(i + 1).arg(QString::fromLatin1(p.name), QString::fromLatin1(name),
                                                                     why.isEmpty() ? u"unsupported type"_s : why);
            return result;
        }
        values[i] = storageFor(p.type, values[i]);
        before[i] = fromStorage(values[i]);
        if (p.byReference) {
            pointers[i] = values[i].data();
            argv[i + 1] = &pointers[i];
        } else {
            argv[i + 1] = values[i].data();
        }
    }
    QVariant returned;
    const QMetaType returnType = method.returnMetaType();
    if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        returned = QVariant(returnType);
        argv[0] = returned.data();
    }

    if (hasMemberError(object))
        object->setProperty(MemberErrorProperty, QVariant());
    QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, chosen->index, argv.data());

    const QVariantList raised = hasMemberError(object) ? object->property(MemberErrorProperty).toList() : QVariantList();
    if (!raised.isEmpty()) {
        object->setProperty(MemberErrorProperty, QVariant());
        result.failure = Failure::Raised;
        result.error = u"'%1' failed with error %2: %3"_s.arg(QString::fromLatin1(name)).arg(raised.value(0).toInt()).arg(raised.value(1).toString());
        return result;
    }
    result.value = fromStorage(returned);
    for (int i = 0; i < count; ++i) {
        if (!parameters[i].byReference)
            continue;
        const QVariant after = fromStorage(values[i]);
        if (!unchanged(before[i], after))
            result.changedReferences.append(i);
        args[i] = after;
    }
    return result;
}

CallResult writeProperty(QObject *object, const QByteArray &name, const QVariant &value)
{
    CallResult result;
    const QMetaObject *mo = object->metaObject();
    const int index = mo->indexOfProperty(name.constData());
    if (index < baseOf(mo)->propertyCount()) {
        result.failure = Failure::UnknownMember;
        result.error = u"Unknown property '%1'."_s.arg(QString::fromLatin1(name));
        return result;
    }
    const QMetaProperty property = mo->property(index);
    if (!property.isWritable()) {
        result.failure = Failure::ReadOnly;
        result.error = u"The property '%1' is read-only."_s.arg(QString::fromLatin1(name));
        return result;
    }
    QVariant converted;
    QString why;
    if (!convert(value, property.metaType(), converted, &why)) {
        result.failure = Failure::BadArgument;
        result.error = u"Value of '%1': %2."_s.arg(QString::fromLatin1(name), why);
        return result;
    }
    property.write(object, converted);
    return result;
}

} // namespace LateBinding
