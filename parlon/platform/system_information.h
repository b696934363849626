#pragma once

#include <QString>

namespace Parlon::SystemInformation {

// The English name of the language of the user's default locale ("Swedish"), as the
// platform names it; empty when the locale names no language.
QString userLanguageName();

} // namespace Parlon::SystemInformation
