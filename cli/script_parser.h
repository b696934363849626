#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Splits a script line into words the way a POSIX shell quotes them: '...' literally,
// "..." with \" \\ \$ \` escapes, $'...' with backslash escapes (\n \r \t \xHH \uHHHH ...),
// a backslash outside quotes escaping the next character, and "#" starting a comment at the
// beginning of a word.
namespace ScriptParser {

struct Words
{
    QStringList words;
    QString error; // non-empty when the line could not be split (an unclosed quote)
};

Words split(const QString &line);

// "NAME=VALUE" as the first word of a statement: the property name, and the rest of the word.
struct Assignment
{
    QString name;
    QString valueSource; // still quoted, as written
};
std::optional<Assignment> assignment(const QString &line);

} // namespace ScriptParser
