// SPDX-License-Identifier: MIT
// Calling members by name: argument conversion, optional and by-reference arguments,
// properties, raised errors and events, on a small stand-in component.

#include "component_handle.h"
#include "event_relay.h"
#include "late_binding.h"
#include "member_error.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class StandIn : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER value)
    Q_PROPERTY(QString Name READ name)
    Q_CLASSINFO("Property:Item", "get")

public:
    int value = 0;
    QString name() const { return u"stand-in"_s; }

    Q_INVOKABLE QString Echo(const QString &text, int *Count = nullptr)
    {
        if (Count)
            *Count = int(text.size());
        return text;
    }
    Q_INVOKABLE void Swap(QString *First, QString *Second) { std::swap(*First, *Second); }
    Q_INVOKABLE bool Keep(QString *Unchanged) { return Unchanged->isEmpty(); }
    Q_INVOKABLE void Replace(QVariant *Anything) { *Anything = 42; }
    Q_INVOKABLE short Twice(short Number) { return short(Number * 2); }
    Q_INVOKABLE QByteArray Reverse(const QByteArray &Bytes)
    {
        QByteArray r = Bytes;
        std::reverse(r.begin(), r.end());
        return r;
    }
    Q_INVOKABLE bool Negate(bool Flag) { return !Flag; }
    Q_INVOKABLE QString Item(short Index, int Kind = 0) { return u"%1/%2"_s.arg(Index).arg(Kind); }
    Q_INVOKABLE void Fail() { setProperty(LateBinding::MemberErrorProperty, QVariantList{5, u"Invalid procedure call or argument"_s}); }
    // Windows and pictures, the way the caption and flag members take them.
    Q_INVOKABLE QString TitleOf(QObject *Form) { return Form ? Form->objectName() : u"none"_s; }
    Q_INVOKABLE QPixmap Grow(QPixmap *Picture, short *Times)
    {
        const QSize size = Picture->size() * *Times;
        *Picture = QPixmap(size);
        Picture->fill(Qt::red);
        return *Picture;
    }
    Q_INVOKABLE int Measure(QPixmap *Picture) { return Picture->width() * Picture->height(); }
    Q_INVOKABLE int Raise(const QString &text)
    {
        bool accepted = false;
        Q_EMIT Happened(text, &accepted);
        return accepted ? 1 : 0;
    }

Q_SIGNALS:
    void Happened(const QString &What, bool *Accepted);
};

class LateBindingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("text") << QByteArray("Echo") << QVariantList{u"hej"_s} << QVariant(u"hej"_s);
        QTest::newRow("short from text") << QByteArray("Twice") << QVariantList{u"-21"_s} << QVariant(short(-42));
        QTest::newRow("short from hex") << QByteArray("Twice") << QVariantList{u"0x10"_s} << QVariant(short(32));
        QTest::newRow("bytes from hex") << QByteArray("Reverse") << QVariantList{u"00ff10"_s} << QVariant(QByteArray("\x10\xff\x00", 3));
        QTest::newRow("bool true") << QByteArray("Negate") << QVariantList{u"TRUE"_s} << QVariant(false);
        QTest::newRow("bool from number") << QByteArray("Negate") << QVariantList{u"0"_s} << QVariant(true);
        QTest::newRow("optional given") << QByteArray("Item") << QVariantList{u"3"_s, u"2"_s} << QVariant(u"3/2"_s);
        QTest::newRow("optional missing") << QByteArray("Item") << QVariantList{u"3"_s} << QVariant(u"3/0"_s);
        QTest::newRow("property read") << QByteArray("Name") << QVariantList{} << QVariant(u"stand-in"_s);
    }
    void conversions()
    {
        QFETCH(QByteArray, member);
        QFETCH(QVariantList, args);
        QFETCH(QVariant, result);
        StandIn object;
        const LateBinding::CallResult r = LateBinding::call(&object, member, args);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.value, result);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<LateBinding::Failure>("failure");
        QTest::newRow("unknown member") << QByteArray("Nothing") << QVariantList{} << LateBinding::Failure::UnknownMember;
        QTest::newRow("toolkit member is not the interface") << QByteArray("close") << QVariantList{} << LateBinding::Failure::UnknownMember;
        QTest::newRow("too many") << QByteArray("Twice") << QVariantList{1, 2} << LateBinding::Failure::ArgumentCount;
        QTest::newRow("too few") << QByteArray("Item") << QVariantList{} << LateBinding::Failure::ArgumentCount;
        QTest::newRow("property with arguments") << QByteArray("Name") << QVariantList{1} << LateBinding::Failure::ArgumentCount;
        QTest::newRow("not a number") << QByteArray("Twice") << QVariantList{u"abc"_s} << LateBinding::Failure::BadArgument;
        QTest::newRow("out of short range") << QByteArray("Twice") << QVariantList{u"70000"_s} << LateBinding::Failure::BadArgument;
        QTest::newRow("not a boolean") << QByteArray("Negate") << QVariantList{u"perhaps"_s} << LateBinding::Failure::BadArgument;
        QTest::newRow("not hexadecimal") << QByteArray("Reverse") << QVariantList{u"zz"_s} << LateBinding::Failure::BadArgument;
        QTest::newRow("odd hexadecimal") << QByteArray("Reverse") << QVariantList{u"abc"_s} << LateBinding::Failure::BadArgument;
        QTest::newRow("raised by the member") << QByteArray("Fail") << QVariantList{} << LateBinding::Failure::Raised;
    }
    void failures()
    {
        QFETCH(QByteArray, member);
        QFETCH(QVariantList, args);
        QFETCH(LateBinding::Failure, failure);
        StandIn object;
        const LateBinding::CallResult r = LateBinding::call(&object, member, args);
        QCOMPARE(r.failure, failure);
        QVERIFY(!r.error.isEmpty());
    }

    void byReferenceWritesBack()
    {
        StandIn object;
        QVariantList args{u"ab"_s, u"cd"_s};
        LateBinding::CallResult r = LateBinding::call(&object, "Swap", args);
        QVERIFY(r.ok());
        QCOMPARE(args, (QVariantList{u"cd"_s, u"ab"_s}));
        QCOMPARE(r.changedReferences, (QList<int>{0, 1}));

        QVariantList count{u"four"_s, 0};
        r = LateBinding::call(&object, "Echo", count);
        QCOMPARE(count.at(1), QVariant(4));
        QCOMPARE(r.changedReferences, QList<int>{1});

        QVariantList same{QString()};
        r = LateBinding::call(&object, "Keep", same);
        QVERIFY(r.value.toBool());
        QVERIFY(r.changedReferences.isEmpty());

        QVariantList variant{u"text"_s};
        r = LateBinding::call(&object, "Replace", variant);
        QCOMPARE(variant.at(0), QVariant(42));
        QCOMPARE(r.changedReferences, QList<int>{0});
    }

    void windowsAndPicturesPassed()
    {
        StandIn object;
        // A window of any class goes to an object parameter.
        QMainWindow window;
        window.setObjectName(u"main"_s);
        QVariantList args{QVariant::fromValue(&window)};
        LateBinding::CallResult r = LateBinding::call(&object, "TitleOf", args);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.value.toString(), u"main"_s);
        QPushButton button;
        button.setObjectName(u"ok"_s);
        args = {QVariant::fromValue<QObject *>(&button)};
        QCOMPARE(LateBinding::call(&object, "TitleOf", args).value.toString(), u"ok"_s);
        args = {u"main"_s};
        QCOMPARE(LateBinding::call(&object, "TitleOf", args).failure, LateBinding::Failure::BadArgument);

        // A picture by reference is written back; results print their size.
        QPixmap picture(4, 3);
        picture.fill(Qt::blue);
        args = {picture, u"2"_s};
        r = LateBinding::call(&object, "Grow", args);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(LateBinding::format(r.value), u"picture 8 x 6"_s);
        QCOMPARE(args.at(0).value<QPixmap>().size(), QSize(8, 6));
        QCOMPARE(r.changedReferences, QList<int>{0});

        // ... or is read from a picture file.
        QTemporaryDir dir;
        const QString file = dir.filePath(u"p.png"_s);
        QVERIFY(picture.save(file));
        args = {file, u"3"_s};
        QCOMPARE(LateBinding::format(LateBinding::call(&object, "Grow", args).value), u"picture 12 x 9"_s);
        // A picture the member only reads is not reported as changed.
        args = {file};
        r = LateBinding::call(&object, "Measure", args);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.value.toInt(), 12);
        QVERIFY(r.changedReferences.isEmpty());
        args = {dir.filePath(u"missing.png"_s), u"3"_s};
        QCOMPARE(LateBinding::call(&object, "Grow", args).failure, LateBinding::Failure::BadArgument);
    }

    void propertiesWritten()
    {
        StandIn object;
        QVERIFY(LateBinding::writeProperty(&object, "Value", u"17"_s).ok());
        QCOMPARE(object.value, 17);
        QCOMPARE(LateBinding::writeProperty(&object, "Value", u"x"_s).failure, LateBinding::Failure::BadArgument);
        QCOMPARE(LateBinding::writeProperty(&object, "Name", u"x"_s).failure, LateBinding::Failure::ReadOnly);
        QCOMPARE(LateBinding::writeProperty(&object, "Missing", 1).failure, LateBinding::Failure::UnknownMember);
    }

    void membersDescribed()
    {
        QStringList lines;
        for (const LateBinding::Member &m : LateBinding::members(&StandIn::staticMetaObject))
            lines << LateBinding::describe(m);
        QVERIFY(lines.contains(u"property Value: int (read/write)"_s));
        QVERIFY(lines.contains(u"property Name: string (read)"_s));
        QVERIFY(lines.contains(u"property Item(Index: short, [Kind: int]): string (read)"_s));
        QVERIFY(lines.contains(u"method Echo(text: string, [Count: int &]): string"_s));
        QVERIFY(lines.contains(u"method Swap(First: string &, Second: string &)"_s));
        QVERIFY(lines.contains(u"event Happened(What: string, Accepted: bool &)"_s));
        QVERIFY(!lines.join(u'\n').contains(u"deleteLater"_s));
        // Properties first, events last.
        QVERIFY(lines.first().startsWith(u"property"_s));
        QVERIFY(lines.last().startsWith(u"event"_s));
    }

    void eventsRelayedWithReferences()
    {
        StandIn object;
        QList<QVariantList> seen;
        EventRelay relay(&object, [&](const QByteArray &name, const QList<QByteArray> &names, const QVariantList &args) {
            QCOMPARE(name, QByteArray("Happened"));
            QCOMPARE(names, (QList<QByteArray>{"What", "Accepted"}));
            QVariantList shown;
            for (const QVariant &arg : args)
                shown << LateBinding::dereference(arg);
            seen << shown;
            // A handler writes through a by-reference argument.
            *static_cast<bool *const *>(args.at(1).constData())[0] = true;
        });
        QCOMPARE(object.Raise(u"now"_s), 1);
        QCOMPARE(seen, (QList<QVariantList>{{u"now"_s, false}}));
        QCOMPARE(LateBinding::format(QVariant(true)), u"true"_s);
    }

    // The direct relay: a handler reads the arguments where the event was raised, in place
    // when it asks for their own types, and writes a by-reference one into the raiser's
    // variable; a type it does not have, a by-value argument or one past the end give nothing.
    void eventsRelayedInPlace()
    {
        StandIn object;
        DirectEventRelay relay(&object);
        QVERIFY(!relay.on("WhileSpeaking", [](const DirectEventRelay::Arguments &) {}));
        QStringList heard;
        QVERIFY(relay.on("Happened", [&](const DirectEventRelay::Arguments &event) {
            QCOMPARE(event.count(), 2);
            const QString *what = event.get<QString>(0);
            heard << (what ? *what : QString());
            QVERIFY(!event.get<int>(0));
            QVERIFY(!event.get<bool>(2));
            QCOMPARE(event.value(1), QVariant(false));
            QVERIFY(!event.value(2).isValid());
            QVERIFY(!event.set<QString>(0, u"by value"_s));
            QVERIFY(!event.set<int>(1, 1));
            QVERIFY(event.set<bool>(1, true));
            QCOMPARE(*event.get<bool>(1), true);
        }));
        QCOMPARE(object.Raise(u"now"_s), 1);
        QCOMPARE(heard, QStringList{u"now"_s});

        // A write that needs converting, by a handler that took the first one's place.
        QVERIFY(relay.on("Happened", [&](const DirectEventRelay::Arguments &event) {
            QVERIFY(!event.write(0, u"by value"_s));
            QVERIFY(event.write(1, u"true"_s));
        }));
        QCOMPARE(object.Raise(u"later"_s), 1);
        QCOMPARE(heard, QStringList{u"now"_s});
    }

    // A window's handle on its component: failed calls are logged and give nothing, events
    // reach handlers by name, and a handler's write lands in the component's argument.
    void handleCallsAndEvents()
    {
        StandIn object;
        ComponentHandle handle(&object);
        QCOMPARE(handle.call("Twice", {21}), QVariant::fromValue(short(42)));
        QVERIFY(handle.has("Echo"));
        QVERIFY(handle.has("Happened"));
        QVERIFY(!handle.has("Speak"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Speak: Unknown member"_s));
        QVERIFY(!handle.call("Speak", {u"hello"_s}).isValid());
        QCOMPARE(handle.failureCount(), 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Fail: 'Fail' failed with error 5"_s));
        QVERIFY(!handle.call("Fail").isValid());
        QVERIFY(handle.lastError().contains(u"Invalid procedure call"_s));

        QVariantList args{u"four"_s, 0};
        QVERIFY(handle.invoke("Echo", args).ok());
        QCOMPARE(args.at(1), QVariant(4));
        QVERIFY(handle.set("Value", 7));
        QCOMPARE(object.value, 7);

        QStringList heard;
        handle.on("Happened", [&](const ComponentHandle::EventArgs &event) {
            heard << event.value(0).toString();
            QVERIFY(!event.write(0, u"by value"_s));
            QVERIFY(event.write(1, true));
        });
        QCOMPARE(object.Raise(u"now"_s), 1);
        QCOMPARE(heard, QStringList{u"now"_s});

        // A second handler for the same event takes the first one's place: each event runs
        // it once, with the arguments named and read as before.
        int runs = 0;
        handle.on("Happened", [&](const ComponentHandle::EventArgs &event) {
            ++runs;
            QCOMPARE(event.names, (QList<QByteArray>{"What", "Accepted"}));
            QCOMPARE(event.value(1), QVariant(false));
            QVERIFY(!event.value(2).isValid());
        });
        QCOMPARE(object.Raise(u"later"_s), 0);
        QCOMPARE(runs, 1);
        QCOMPARE(heard, QStringList{u"now"_s});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^WhileSpeaking: The component raises no event"_s));
        handle.on("WhileSpeaking", [](const ComponentHandle::EventArgs &) {});
    }
};

QTEST_MAIN(LateBindingTest)
#include "tst_late_binding.moc"
