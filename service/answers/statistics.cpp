// SPDX-License-Identifier: MIT
#include "statistics.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ParlonService {

QByteArray statisticsAnswer(const ServiceStatistics &statistics)
{
    QJsonObject byPair;
    int total = 0;
    for (const auto &[pair, count] : statistics.pipelines) {
        byPair.insert(pair, count);
        total += count;
    }
    const QJsonObject answer{
        {u"engine"_s, statistics.engine},
        {u"uptimeSeconds"_s, double(statistics.uptimeSeconds)},
        {u"requests"_s, double(statistics.requests)},
        {u"connections"_s, statistics.connections},
        {u"pipelines"_s, total},
        {u"pipelinesByPair"_s, byPair},
        {u"rows"_s, QJsonObject{{u"translated"_s, double(statistics.rows.translated)},
                                {u"fromMemory"_s, double(statistics.rows.fromMemory)},
                                {u"shared"_s, double(statistics.rows.shared)}}},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace ParlonService
