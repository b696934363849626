// SPDX-License-Identifier: MIT
#pragma once

#include "httpmessage.h"

#include <QString>

#include <optional>

namespace ParlonService {

// The failures that --faults injects into every request, so that clients can be tested against
// a service that misbehaves in each of the ways the real one could.
struct FaultPlan
{
    // transport: applied by the HTTP layer to every answer
    int latencyMs = 0;      // latency=MS: the answer starts MS milliseconds late
    bool stall = false;     // accept and read the request, never answer, keep the connection
    bool drop = false;      // close the connection halfway through the body
    bool http500 = false;   // answer 500 Internal Server Error
    bool http503 = false;   // answer 503 Service Unavailable
    bool empty = false;     // answer 200 with an empty body
    bool malformed = false; // answer 200 with a body its reader cannot use

    // service: applied by the routes that the fault concerns
    bool abuse = false;      // translate and detect answer the terms-of-service abuse details
    bool unreliable = false; // every detection is unreliable
    bool loseMarker = false; // one row marker "|" goes missing from every translation

    bool any() const;
    QString describe() const;

    // Parses a comma-separated list such as "latency=200,drop". Returns nothing and sets
    // errorMessage on an unknown name or a bad value.
    static std::optional<FaultPlan> parse(const QString &list, QString *errorMessage);
};

// The body a "malformed" answer carries instead of the real one: JSON cut inside its first
// string value, the text page cut inside its first result piece, audio and binary files of the
// same size without any content, other pages cut in half.
QByteArray malformedBody(AnswerKind kind, const QByteArray &body);

} // namespace ParlonService
