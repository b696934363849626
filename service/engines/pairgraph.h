// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ParlonService {

// The directed language pairs of the installed translation data, and routes through them.
// Each pair is a "mode" named source-target, optionally with a variant of the target
// ("es-pt_BR"); where no pair joins two languages directly, a route chains pairs through other
// languages, as few as possible.
class PairGraph
{
public:
    PairGraph() = default;
    explicit PairGraph(const QStringList &modeNames);

    // The modes to run one after the other to translate between two catalogue codes: an empty
    // list when both codes name the same language, nothing when no route exists.
    std::optional<QStringList> route(const QString &fromCode, const QString &toCode) const;

    // Every pair of catalogue codes (different languages) with a route, for listings.
    QList<std::pair<QString, QString>> reachablePairs() const;

    QStringList modes() const { return m_allModes; }
    bool isEmpty() const { return m_edges.isEmpty(); }

private:
    struct Edge
    {
        QString to;
        QString mode;
    };
    std::optional<QStringList> shortestPath(const QString &from, const QString &to) const;
    QString variantMode(const QString &mode, const QString &variant) const;

    QHash<QString, QList<Edge>> m_edges;          // language -> pairs leaving it, sorted
    QHash<QString, QHash<QString, QString>> m_variants; // base mode -> variant -> mode
    QStringList m_allModes;
};

} // namespace ParlonService
