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

} // namespace ParlonService
