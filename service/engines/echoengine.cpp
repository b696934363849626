// SPDX-License-Identifier: MIT
#include "echoengine.h"

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

class EchoJob final : public TranslationJob
{
public:
    EchoJob(const QStringList &units, QObject *parent)
        : TranslationJob(parent)
    {
        QStringList results;
        results.reserve(units.size());
        for (const QString &unit : units)
            results.append(unit.toUpper());
        emitResult(NoError, QString(), results);
    }
};

} // namespace

QString EchoEngine::name() const
{
    return u"echo"_s;
}

bool EchoEngine::supports(const QString &fromCode, const QString &toCode) const
{
    return !fromCode.isEmpty() && !toCode.isEmpty();
}

TranslationJob *EchoEngine::translate(const QString &, const QString &, const QStringList &units)
{
    return new EchoJob(units, this);
}

} // namespace ParlonService
