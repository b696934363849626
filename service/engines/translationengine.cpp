// SPDX-License-Identifier: MIT
#include "translationengine.h"

#include <QTimer>

namespace ParlonService {

TranslationJob::TranslationJob(QObject *parent)
    : QObject(parent)
{
}

void TranslationJob::emitResult(Error error, const QString &errorText, const QStringList &results)
{
    if (m_done)
        return;
    m_done = true;
    m_error = error;
    m_errorText = errorText;
    m_results = error == NoError ? results : QStringList();
    QTimer::singleShot(0, this, [this] {
        Q_EMIT finished(this);
        deleteLater();
    });
}

namespace {

// text without the characters at its ends for which isEdge holds.
template <typename Predicate>
QStringView withoutEdges(QStringView text, Predicate isEdge)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEdge(text.at(begin)))
        ++begin;
    while (end > begin && isEdge(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// The line without the spaces and tabs at its ends.
QStringView lineCore(QStringView line)
{
    return withoutEdges(line, [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

UnitText UnitText::split(const QString &unit)
{
    const QStringView whole(unit); // a null unit's view and its core both start at nullptr
    const QStringView core = withoutEdges(whole, [](QChar c) { return c.isSpace(); });
    const qsizetype begin = core.data() - whole.data();
    const qsizetype end = begin + core.size();
    return {unit.left(begin), core.toString(), unit.mid(end)};
}

QString UnitText::withLineEdgesOf(const QString &source, const QString &translated)
{
    if (!translated.contains(u'\n') || source.count(u'\n') != translated.count(u'\n'))
        return translated;
    const QList<QStringView> sourceLines = QStringView(source).split(u'\n');
    const QList<QStringView> translatedLines = QStringView(translated).split(u'\n');
    QString result;
    result.reserve(translated.size() + 16);
    for (qsizetype i = 0; i < translatedLines.size(); ++i) {
        if (i > 0)
            result += u'\n';
        const QStringView from = sourceLines.at(i);
        const QStringView fromCore = lineCore(from);
        const QStringView core = lineCore(translatedLines.at(i));
        if (fromCore.isEmpty() && core.isEmpty()) { // a blank line stays the source's
            result += from;
            continue;
        }
        if (fromCore.isEmpty() || core.isEmpty()) { // nothing to place the edges around
            result += translatedLines.at(i);
            continue;
        }
        const qsizetype leadSize = fromCore.data() - from.data();
        result += from.first(leadSize);
        result += core;
        result += from.sliced(leadSize + fromCore.size());
    }
    return result;
}

} // namespace ParlonService
