// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QMetaMethod;

// Calls a component's members by name through Qt's meta-object system, the way a late-bound
// host does: methods by name and argument count, properties by name (properties that take
// arguments are methods marked "Property:<name>" in the class info), arguments converted to
// the parameters' types, and by-reference (pointer) parameters written back.
namespace LateBinding {

struct Parameter
{
    QByteArray name;
    QMetaType type;         // the value's type; for a by-reference parameter, the pointee's
    bool byReference = false;
    bool optional = false;
};

struct Member
{
    enum class Kind { Property, Method, Event };
    Kind kind = Kind::Method;
    QByteArray name;
    QList<Parameter> parameters;
    QMetaType resultType;   // invalid for nothing
    bool readable = true;
    bool writable = false;
    bool hidden = false;
};

// The parameters of a method or event, in order: by-reference ones (pointers to values, not
// to windows or controls) with the pointee's type.
QList<Parameter> parameters(const QMetaMethod &method);

// The public members of the component's class (those above QWidget), in declaration order:
// properties, then methods, then events.
QList<Member> members(const QMetaObject *metaObject);
// One line describing a member: kind, name, arguments (optional in brackets, by-reference
// marked "&"), type.
QString describe(const Member &member);

enum class Failure { None, UnknownMember, ArgumentCount, BadArgument, ReadOnly, Raised };

struct CallResult
{
    Failure failure = Failure::None;
    QString error;                 // what went wrong, for the user
    QVariant value;                // the member's result; invalid when it returns nothing
    QList<int> changedReferences;  // indexes of by-reference arguments the member changed
    bool ok() const { return failure == Failure::None; }
};

// Calls a method (or reads a property) by name. Arguments may be texts or typed values; they
// are converted to the parameter types. By-reference arguments are written back into args.
CallResult call(QObject *object, const QByteArray &name, QVariantList &args);
CallResult writeProperty(QObject *object, const QByteArray &name, const QVariant &value);

// Converts a value (a text from a script, or a typed value) to a type; false with a reason.
// A picture parameter takes a picture or the name of a picture file; a window or control
// parameter (a QObject pointer type) takes any object of that class.
bool convert(const QVariant &value, QMetaType type, QVariant &converted, QString *error = nullptr);
// A value as results are printed: strings as they are, numbers in decimal, booleans
// true/false, byte arrays in hexadecimal, lists one item per line, pictures as
// "picture W x H".
QString format(const QVariant &value);
// A by-reference value (a pointer held in a variant) as the value it points to.
QVariant dereference(const QVariant &value);
QString typeName(QMetaType type);
// The index of the first method that belongs to the object's own interface (past the
// toolkit's QWidget or QObject members).
int firstOwnMethod(const QMetaObject *metaObject);

} // namespace LateBinding
