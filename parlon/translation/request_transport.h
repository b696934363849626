// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"

#include <QString>

namespace Parlon {

// How the translation engine's requests travel: over a download list, which starts every
// read at once and keeps each answer in a local file, or one at a time as a synchronous
// download into a file of the engine's own. The engine states here what it needs in its own
// words; the component implements it over its download list, which the engine never sees.
class RequestTransport
{
public:
    virtual ~RequestTransport() = default;

    // The list reset and sized for a job of n requests (at least 1), in transport mode.
    virtual void prepareJob(int requests) = 0;
    // Every download cancelled and every record dropped.
    virtual void reset() = 0;
    // A request queued; its record index, 0 when it could not be started. bypassCache reads
    // from the server even when a cached answer exists.
    virtual int queue(const QString &address, bool bypassCache = false) = 0;
    // The state of a queued request.
    enum class State { Waiting, Complete, Interrupted };
    virtual State state(int record) const = 0;
    // How a request that no longer waits ended: a success when it is complete, otherwise why
    // it was interrupted (never started, cancelled, not connected, or failed with a code).
    virtual Outcome outcome(int record) const = 0;
    // The file that holds the answer of a complete request; empty when the transport named none.
    virtual QString answerFile(int record) const = 0;
    // True when a request of the job has ended without an answer.
    virtual bool anyFailed() const = 0;
    // The answer of a complete request was taken: whatever the transport keeps of the request
    // for it (its address) may be let go.
    virtual void answerTaken(int record) { Q_UNUSED(record); }
    virtual void cancel(int record) = 0;
    virtual void cancelAll() = 0;

    // How a wait for one request ended.
    enum class Ending {
        Complete,
        Interrupted, // the request ended without an answer (or was never started)
        ErrorText,   // an error text was stored meanwhile
        Cancelled,   // a cancel was confirmed
        Gone,        // the component was destroyed while events ran
    };
    // Waits for a request, letting events run, until one of the endings above.
    virtual Ending wait(int record) = 0;

    // The address downloaded into file, waiting for the end; a success, or why it failed
    // (NotConnected when the service could not be reached and the connection test failed).
    virtual Outcome download(const QString &address, const QString &file) = 0;
    // The address forgotten by the local cache, so that the next read goes to the server.
    virtual void forgetCachedAnswer(const QString &address) = 0;

protected:
    RequestTransport() = default;
};

} // namespace Parlon
