// SPDX-License-Identifier: MIT
#pragma once

#include "component_services.h"
#include "language_catalogue.h"

#include <QString>
#include <QVariant>

namespace Parlon {

// Turns a caller's language argument (a pair index, a code or a name) into a service code or a
// display name, over the component's language catalogue. Every subsystem that takes a language
// from a caller goes through this one routine, so they all accept and refuse the same things
// and tell the user the same way.
class LanguageResolver
{
public:
    LanguageResolver(ComponentServices &host, LanguageCatalogue &catalogue) : d(host), m_catalogue(catalogue) {}

    enum class Role { To, From };
    // The code a language argument stands for; empty for the default source (detect). A bad
    // index or a refused unknown code leaves the reason in the error text, after telling the user.
    QString resolve(const QVariant &value, Role role, QString &englishName, qint16 &index);
    // The interface name of a code or row (wantCode false), or the code of an interface name.
    QString name(const QVariant &value, bool wantCode, bool systemLabel, bool unknownLabel);

private:
    ComponentServices &d;
    LanguageCatalogue &m_catalogue;
};

} // namespace Parlon
