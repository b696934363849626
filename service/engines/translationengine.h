// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ParlonService {

// One translation under way. It reports exactly once, through finished(), always from the event
// loop (never from inside the call that created it), and deletes itself afterwards.
class TranslationJob : public QObject
{
    Q_OBJECT
public:
    enum Error {
        NoError = 0,
        UnsupportedPairError, // no route between the two languages
        EngineFailedError,    // the engine broke down and could not be restarted in time
        TimedOutError,        // the engine stopped answering
    };
    Q_ENUM(Error)

    Error error() const { return m_error; }
    // Raw detail of a failure, for logs and for the answer's details.
    QString errorText() const { return m_errorText; }
    // One translation per unit, in order, each with the unit's own leading and trailing
    // whitespace. Empty when the job failed.
    QStringList results() const { return m_results; }

Q_SIGNALS:
    void finished(ParlonService::TranslationJob *job);

protected:
    explicit TranslationJob(QObject *parent = nullptr);
    // Records the outcome and emits finished() from the event loop; later calls are ignored.
    void emitResult(Error error, const QString &errorText, const QStringList &results);
    bool hasResult() const { return m_done; }

private:
    Error m_error = NoError;
    QString m_errorText;
    QStringList m_results;
    bool m_done = false;
};

// Rows an engine has been given, by how they were answered, for statistics. A route through
// another language counts each of its steps.
struct TranslationCounters
{
    quint64 translated = 0; // sent to the engine's workers
    quint64 fromMemory = 0; // answered from the memory of recent translations
    quint64 shared = 0;     // the same row was on its way already: its answer served both
};

// Translates texts between catalogue codes (see LanguageCodes).
class TranslationEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString name() const = 0;
    virtual bool supports(const QString &fromCode, const QString &toCode) const = 0;
    // The pairs of catalogue codes this engine translates, for listings; empty when any pair is
    // accepted.
    virtual QList<std::pair<QString, QString>> supportedPairs() const = 0;

    // Translates each unit on its own: nothing of one unit can move into another. Both codes
    // must be supported. The job belongs to the engine and deletes itself once finished.
    virtual TranslationJob *translate(const QString &fromCode, const QString &toCode, const QStringList &units) = 0;

    // Gets a pair ready in the background so that its first translation is as fast as the
    // next, and reports warmed() from the event loop once it is; false (and no report) when
    // the pair is not supported. Engines without start-up cost are ready at once.
    virtual bool warm(const QString &fromCode, const QString &toCode)
    {
        if (!supports(fromCode, toCode))
            return false;
        QMetaObject::invokeMethod(this, [this, fromCode, toCode] { Q_EMIT warmed(fromCode, toCode); },
                                  Qt::QueuedConnection);
        return true;
    }

    // The worker processes running now, by the name of what they translate, for statistics.
    virtual QList<std::pair<QString, int>> runningWorkers() const { return {}; }
    // The rows handled since the engine started; engines without workers count none.
    virtual TranslationCounters counters() const { return {}; }

Q_SIGNALS:
    // A pair given to warm() is ready: its workers run and have translated a few sentences.
    void warmed(const QString &fromCode, const QString &toCode);
};

// A unit cut into its leading whitespace, its text and its trailing whitespace.
struct UnitText
{
    QString lead;
    QString core;
    QString trail;

    static UnitText split(const QString &unit);
    QString joined(const QString &translatedCore) const { return lead + translatedCore + trail; }
    // translated with each of its lines given the spaces and tabs that the same line of source
    // has at its start and end. Engines put a space after a line break that follows a sentence's
    // end, which would indent every such line of a subtitle or a list. When the two differ in
    // their number of lines, translated stays as it is.
    static QString withLineEdgesOf(const QString &source, const QString &translated);
};

} // namespace ParlonService
