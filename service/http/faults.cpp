// SPDX-License-Identifier: MIT
#include "faults.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ParlonService {

bool FaultPlan::any() const
{
    return latencyMs > 0 || stall || drop || http500 || http503 || empty || malformed || abuse
        || unreliable || loseMarker;
}

QString FaultPlan::describe() const
{
    QStringList names;
    if (latencyMs > 0)
        names << u"latency=%1"_s.arg(latencyMs);
    const std::pair<bool, QString> flags[] = {
        {stall, u"stall"_s},     {drop, u"drop"_s},         {http500, u"http500"_s},
        {http503, u"http503"_s}, {empty, u"empty"_s},       {malformed, u"malformed"_s},
        {abuse, u"abuse"_s},     {unreliable, u"unreliable"_s}, {loseMarker, u"lose-marker"_s},
    };
    for (const auto &[on, name] : flags) {
        if (on)
            names << name;
    }
    return names.isEmpty() ? u"none"_s : names.join(u',');
}

std::optional<FaultPlan> FaultPlan::parse(const QString &list, QString *errorMessage)
{
    FaultPlan plan;
    const QStringList items = list.split(u',', Qt::SkipEmptyParts);
    for (const QString &rawItem : items) {
        const QString item = rawItem.trimmed();
        if (item.startsWith(u"latency="_s)) {
            bool ok = false;
            const int ms = item.mid(8).toInt(&ok);
            if (!ok || ms < 0 || ms > 600000) {
                if (errorMessage)
                    *errorMessage = u"latency needs a number of milliseconds from 0 to 600000: %1"_s.arg(item);
                return std::nullopt;
            }
            plan.latencyMs = ms;
            continue;
        }
        bool *flag = nullptr;
        if (item == u"stall")
            flag = &plan.stall;
        else if (item == u"drop")
            flag = &plan.drop;
        else if (item == u"http500")
            flag = &plan.http500;
        else if (item == u"http503")
            flag = &plan.http503;
        else if (item == u"empty")
            flag = &plan.empty;
        else if (item == u"malformed")
            flag = &plan.malformed;
        else if (item == u"abuse")
            flag = &plan.abuse;
        else if (item == u"unreliable")
            flag = &plan.unreliable;
        else if (item == u"lose-marker")
            flag = &plan.loseMarker;
        if (!flag) {
            if (errorMessage)
                *errorMessage = u"unknown fault \"%1\"; known: latency=MS, stall, drop, http500, http503, "
                                "empty, malformed, abuse, unreliable, lose-marker"_s.arg(item);
            return std::nullopt;
        }
        *flag = true;
    }
    return plan;
}

namespace {

// Cuts the body in the middle of the value that starts right after `opener`, so that the value
// has no end; returns nothing when the opener or the value's end is not found.
std::optional<QByteArray> cutInsideValue(const QByteArray &body, QByteArrayView opener, QByteArrayView closer,
                                         Qt::CaseSensitivity cs)
{
    const QLatin1StringView haystack(body);
    const qsizetype at = haystack.indexOf(QLatin1StringView(opener), 0, cs);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + opener.size();
    const qsizetype end = haystack.indexOf(QLatin1StringView(closer), start, cs);
    if (end < 0)
        return std::nullopt;
    return body.left(start + (end - start) / 2);
}

} // namespace

QByteArray malformedBody(AnswerKind kind, const QByteArray &body)
{
    switch (kind) {
    case AnswerKind::Json:
        if (auto cut = cutInsideValue(body, "\":\"", "\"", Qt::CaseSensitive))
            return *cut;
        if (auto cut = cutInsideValue(body, "\": \"", "\"", Qt::CaseSensitive))
            return *cut;
        break;
    case AnswerKind::TextPage:
        if (auto cut = cutInsideValue(body, "#fff'\">", "</span>", Qt::CaseInsensitive))
            return *cut;
        break;
    case AnswerKind::Audio:
    case AnswerKind::Binary:
        return QByteArray(body.size(), '\0');
    case AnswerKind::Page:
        break;
    }
    return body.left(body.size() / 2);
}

} // namespace ParlonService
