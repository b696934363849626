// SPDX-License-Identifier: MIT
#pragma once

#include "pairgraph.h"
#include "translationengine.h"

#include <QHash>
#include <QTimer>

namespace ParlonService {

class ApertiumPool;

// Translation with the installed rule-based translation data: every pair found in the modes
// folder, chained through other languages when no pair joins two languages directly. Pipelines
// are started on first use, kept running between requests and stopped after a long idle time.
class ApertiumEngine final : public TranslationEngine
{
    Q_OBJECT
public:
    struct Options
    {
        QString modesDirectory = QStringLiteral("/usr/share/apertium/modes");
        int pipelinesPerPair = 2;
        int stallTimeoutMs = 20000; // a pipeline with work that says nothing for this long is restarted
        int idleStopMs = 10 * 60 * 1000;
        qint64 memoryChars = 16 * 1024 * 1024; // recent translations remembered per pair, texts and translations
    };

    explicit ApertiumEngine(const Options &options, QObject *parent = nullptr);
    ~ApertiumEngine() override;

    QString name() const override;
    bool supports(const QString &fromCode, const QString &toCode) const override;
    QList<std::pair<QString, QString>> supportedPairs() const override;
    TranslationJob *translate(const QString &fromCode, const QString &toCode, const QStringList &units) override;
    // Starts every pipeline of the route and runs a sentence through each, so that the programs
    // and their data are loaded before the first request.
    bool warm(const QString &fromCode, const QString &toCode) override;
    QList<std::pair<QString, int>> runningWorkers() const override;
    TranslationCounters counters() const override;

    const PairGraph &graph() const { return m_graph; }

    // The pool that runs one mode; nothing, with a reason, when its pipeline cannot be built.
    ApertiumPool *pool(const QString &mode, QString *errorText);

private:
    Options m_options;
    PairGraph m_graph;
    QHash<QString, ApertiumPool *> m_pools;
    QTimer m_idleTimer;
    mutable QList<std::pair<QString, QString>> m_pairsCache;
};

} // namespace ParlonService
