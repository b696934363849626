#include "system_information.h"

#include <QLocale>

namespace Parlon::SystemInformation {

QString userLanguageName()
{
    const QLocale::Language language = QLocale::system().language();
    switch (language) {
    case QLocale::AnyLanguage:
        return {};
    case QLocale::C: // the POSIX locale speaks English
        return QStringLiteral("English");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return QStringLiteral("Norwegian");
    default:
        return QLocale::languageToString(language);
    }
}

} // namespace Parlon::SystemInformation
