// SPDX-License-Identifier: MIT
#include "language_resolver.h"

#include "interface_text.h"
#include "numbers.h"

#include "platform/message_boxes.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

QString displayText(const QVariant &value)
{
    if (const std::optional<double> number = readsAsNumber(value); number && value.typeId() != QMetaType::QString)
        return QString::number(*number);
    return value.toString();
}

} // namespace

QString LanguageResolver::resolve(const QVariant &value, Role role, QString &englishName, qint16 &index)
{
    const QString argumentName = (role == Role::To ? "To"_L1 : "From"_L1) + "LngPairIndexOrLanguageOrCode"_L1;
    const QString shown = displayText(value);
    bool useDefault = false;

    if (const std::optional<double> number = readsAsNumber(value)) {
        const std::optional<qint16> entry = toInt16(*number);
        const int highest = m_catalogue.highestIndex(LanguageCatalogue::AjaxPairs);
        if (!entry || *entry < 0 || *entry > highest) {
            d.state().errorText = d.interfaceText(InterfaceText::InvalidPropertyIndex) + " '"_L1 + argumentName + " = "_L1 + shown + "' "_L1
                    + d.interfaceText(InterfaceText::ToTheFunction) + " Translate."_L1;
            d.raiseTranslationDone(0, d.state().errorText, false, 0, 0, 0, 0, 0, 0, QString());
            d.showMessage(d.state().errorText, MessageBoxStyle::IconCritical);
            return {};
        }
        if (*entry != 0) {
            const LanguageListEntry &found = m_catalogue.ajaxPairs().at(*entry);
            englishName = found.englishName;
            index = *entry;
            return found.code;
        }
        useDefault = true;
    } else {
        const QString text = value.toString();
        if (text.isEmpty()) {
            useDefault = true;
        } else if (const int row = m_catalogue.rowForCode(text)) {
            index = qint16(row);
            englishName = m_catalogue.row(row).englishName;
            return m_catalogue.row(row).code;
        } else if (const int named = m_catalogue.rowForName(text)) {
            englishName = m_catalogue.row(named).englishName;
            return m_catalogue.row(named).code;
        } else {
            const QString message = d.interfaceText(InterfaceText::CanNotDetectGivenCode) + " '"_L1 + argumentName + " = "_L1 + text + "' "_L1
                    + d.interfaceText(InterfaceText::ToTheFunction) + " Translate."_L1;
            d.raiseSendingInfo(message, true);
            // A code the table lacks may still be one the service knows: unless the user
            // declines, it is passed on as it is (always so in silent mode).
            const int answer = d.showMessage(message + u"\n\n"_s + d.interfaceText(InterfaceText::DoYouWantToContinue),
                                           MessageBoxStyle::IconWarning | MessageBoxStyle::YesNo);
            if (answer == MessageBoxAnswer::No) {
                d.state().errorText = message;
                return {};
            }
            return text;
        }
    }

    Q_ASSERT(useDefault);
    if (role == Role::From)
        return {};
    const QString code = m_catalogue.systemLanguageCode();
    const int row = code == u"en" ? m_catalogue.englishIndex() : m_catalogue.systemLanguageIndex();
    englishName = m_catalogue.row(row).englishName;
    return code;
}

QString LanguageResolver::name(const QVariant &value, bool wantCode, bool systemLabel, bool unknownLabel)
{
    const std::optional<double> number = readsAsNumber(value);
    QString result;
    if (number) {
        const std::optional<qint16> row = toInt16(*number);
        if (row && *row >= 0 && *row < LanguageCatalogue::RowCount)
            result = wantCode ? m_catalogue.row(*row).code : m_catalogue.row(*row).interfaceName;
    } else {
        const QString wanted = value.toString().toLower();
        for (int row = 0; row < LanguageCatalogue::RowCount; ++row) {
            const LanguageRow &r = m_catalogue.row(row);
            if (wantCode && r.interfaceName.toLower() == wanted) {
                result = r.code;
                break;
            }
            if (!wantCode && r.code.toLower() == wanted) {
                result = r.interfaceName;
                if (result.isEmpty())
                    result = d.interfaceText(unknownLabel ? InterfaceText::Unknown : systemLabel ? InterfaceText::UseSystemLanguage : InterfaceText::AutoDetect);
                break;
            }
        }
    }
    if (!result.isEmpty())
        return result;

    const QString shown = displayText(value);
    if (d.translationRunning() && !number) {
        result = d.interfaceText(InterfaceText::Unknown) + " '"_L1 + shown + u'\'';
        d.showMessage(ComponentTitle + u' ' + d.interfaceText(InterfaceText::CanNotDetectReturnedCode) + ", '"_L1 + shown + "'."_L1, MessageBoxStyle::IconWarning);
    } else {
        d.showMessage(d.interfaceText(number ? InterfaceText::InvalidPropertyIndex : InterfaceText::InvalidInputTo) + ": GetLanguageName('"_L1 + shown + "')."_L1,
                    MessageBoxStyle::IconWarning);
    }
    return result;
}

} // namespace Parlon
