// SPDX-License-Identifier: MIT
#pragma once

#include "engines/translationengine.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ParlonService {

// What GET /stats tells about the running service, as strict JSON:
//   {"engine": "apertium", "uptimeSeconds": 12, "requests": 40, "connections": 1,
//    "pipelines": 3, "pipelinesByPair": {"eng-spa": 2, "spa-eng": 1},
//    "rows": {"translated": 120, "fromMemory": 30, "shared": 4}}
// requests counts every request answered or being answered, this one included; rows counts the
// rows given to the engine by how they were answered (see TranslationCounters).
struct ServiceStatistics
{
    QString engine;
    qint64 uptimeSeconds = 0;
    quint64 requests = 0;
    int connections = 0;
    QList<std::pair<QString, int>> pipelines; // by the name of the pair they run
    TranslationCounters rows;
};

QByteArray statisticsAnswer(const ServiceStatistics &statistics);

} // namespace ParlonService
