#pragma once

#include <QString>

namespace Parlon {

class KivPrivate;

// How the translation engine's requests travel: over the component's download list, which
// starts every read at once and keeps each answer in a local file, or one at a time as a
// synchronous download into a file of the engine's own. A thin layer over the download
// routines of the component, so that the engine states what it needs in its own words.
class RequestTransport
{
public:
    explicit RequestTransport(KivPrivate &component) : d(component) {}

    // The list reset and sized for a job of n requests (at least 1), in transport mode.
    void prepareJob(int requests);
    // Every download cancelled and every record dropped.
    void reset();
    // A request queued; its record index, 0 when it could not be started. bypassCache reads
    // from the server even when a cached answer exists.
    int queue(const QString &address, bool bypassCache = false);
    // The state of a queued request.
    enum class State { Waiting, Complete, Interrupted };
    State state(int record) const;
    // The file that holds the answer of a complete request; empty when the transport named none.
    QString answerFile(int record) const;
    void cancel(int record);
    void cancelAll();

    // How a wait for one request ended.
    enum class Ending {
        Complete,
        Interrupted, // the request ended without an answer (or was never started)
        ErrorText,   // an error text was stored meanwhile
        Cancelled,   // a cancel was confirmed
        Gone,        // the component was destroyed while events ran
    };
    // Waits for a request, letting events run, until one of the endings above.
    Ending wait(int record);

    // The address downloaded into file, waiting for the end; false when it failed.
    bool download(const QString &address, const QString &file);
    // The address forgotten by the local cache, so that the next read goes to the server.
    void forgetCachedAnswer(const QString &address);

private:
    KivPrivate &d;
};

} // namespace Parlon
