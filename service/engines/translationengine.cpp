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

UnitText UnitText::split(const QString &unit)
{
    qsizetype begin = 0;
    qsizetype end = unit.size();
    while (begin < end && unit.at(begin).isSpace())
        ++begin;
    while (end > begin && unit.at(end - 1).isSpace())
        --end;
    return {unit.left(begin), unit.mid(begin, end - begin), unit.mid(end)};
}

namespace {

bool isLineSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The line without the spaces and tabs at its ends.
QStringView lineCore(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isLineSpace(line.at(begin)))
        ++begin;
    while (end > begin && isLineSpace(line.at(end - 1)))
        --end;
    return line.sliced(begin, end - begin);
}

} // namespace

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
