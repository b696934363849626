// SPDX-License-Identifier: MIT
#pragma once

#include "translationengine.h"

namespace ParlonService {

// A deterministic engine for tests and transport benchmarks: any pair of codes is accepted and
// every unit comes back in upper case.
class EchoEngine final : public TranslationEngine
{
    Q_OBJECT
public:
    using TranslationEngine::TranslationEngine;

    QString name() const override;
    bool supports(const QString &fromCode, const QString &toCode) const override;
    QList<std::pair<QString, QString>> supportedPairs() const override { return {}; }
    TranslationJob *translate(const QString &fromCode, const QString &toCode, const QStringList &units) override;
};

} // namespace ParlonService
