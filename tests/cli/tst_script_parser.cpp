// Script lines split into words as a POSIX shell quotes them.

#include "script_parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

class ScriptParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << u"Language 12 3"_s << QStringList{u"Language"_s, u"12"_s, u"3"_s};
        QTest::newRow("extra blanks") << u"  a \t b  "_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("single quotes keep everything") << u"x 'a \"b\" $c \\n'"_s << QStringList{u"x"_s, u"a \"b\" $c \\n"_s};
        QTest::newRow("double quotes") << u"x \"a \\\"b\\\" \\n\""_s << QStringList{u"x"_s, u"a \"b\" \\n"_s};
        QTest::newRow("dollar quotes") << u"x $'a\\r\\nb\\tc\\x41\\u00e5\\\\\\''"_s
                                       << QStringList{u"x"_s, u"a\r\nb\tcAå\\'"_s};
        QTest::newRow("octal escape") << u"$'\\101\\0'"_s << QStringList{u"A"_s + QChar(0)};
        QTest::newRow("adjacent pieces join") << u"a'b c'\"d\"e"_s << QStringList{u"ab cde"_s};
        QTest::newRow("empty quoted word") << u"f '' \"\""_s << QStringList{u"f"_s, QString(), QString()};
        QTest::newRow("backslash escapes a blank") << u"a\\ b"_s << QStringList{u"a b"_s};
        QTest::newRow("comment") << u"call x # not this"_s << QStringList{u"call"_s, u"x"_s};
        QTest::newRow("hash inside a word") << u"a#b"_s << QStringList{u"a#b"_s};
        QTest::newRow("quoted hash") << u"'#' x"_s << QStringList{u"#"_s, u"x"_s};
        QTest::newRow("whole-line comment") << u"# only"_s << QStringList{};
        QTest::newRow("unicode") << u"EncodeUniURL 'Hej på dig!'"_s << QStringList{u"EncodeUniURL"_s, u"Hej på dig!"_s};
    }
    void split()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        const ScriptParser::Words result = ScriptParser::split(line);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.words, words);
    }

    void unclosedQuotes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("single") << u"a 'b"_s;
        QTest::newRow("double") << u"a \"b"_s;
        QTest::newRow("dollar") << u"a $'b"_s;
    }
    void unclosedQuotes()
    {
        QFETCH(QString, line);
        QVERIFY(!ScriptParser::split(line).error.isEmpty());
    }

    void assignments_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << u"MaxURI=50"_s << u"MaxURI"_s << u"50"_s;
        QTest::newRow("quoted") << u"GoogleKey='a b'"_s << u"GoogleKey"_s << u"'a b'"_s;
        QTest::newRow("empty") << u"GoogleKey="_s << u"GoogleKey"_s << QString();
        QTest::newRow("not at the start") << u"call A=B"_s << QString() << QString();
        QTest::newRow("quoted name") << u"'A'=B"_s << QString() << QString();
    }
    void assignments()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const auto assignment = ScriptParser::assignment(line);
        QCOMPARE(assignment.has_value(), !name.isEmpty());
        if (assignment) {
            QCOMPARE(assignment->name, name);
            QCOMPARE(assignment->valueSource, value);
        }
    }
};

QTEST_GUILESS_MAIN(ScriptParserTest)
#include "tst_script_parser.moc"
