// SPDX-License-Identifier: MIT
// The language members of the component. The routines that turn a caller's language argument
// into a service code or a display name are core's LanguageResolver.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"

#include "core/interface_text.h"

#include "platform/message_boxes.h"


using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

// The service codes whose text runs right to left. LanguageIsRTL compares the resolved code with
// these entries exactly, so a code in another case or form does not match.
const QStringList kRightToLeftCodes = {u"ar"_s, u"ht"_s, u"iw"_s, u"fa"_s, u"ps"_s};

} // namespace

// The count is the catalogue's highest index for the list type, which defaults to 0, narrowed to
// short. Unlike Language and GetLanguageIndex, this member does not check the list type first.
short Kiv::LanguageCount(int *LanguageType)
{
    return short(d->catalogue.highestIndex(valueOr(LanguageType, 0)));
}

QString Kiv::Language(short Index, int *InfoType, int *LanguageType)
{
    const int listType = valueOr(LanguageType, 0);
    if (!LanguageCatalogue::isValidListType(listType))
        return {};
    // An unknown list type returns empty without a message. An index outside the list shows a
    // critical box that names the index, for example "…: 'Language(999)'.", and then returns
    // empty.
    if (!d->catalogue.isValidIndex(listType, Index)) {
        d->showMessage(d->interfaceText(InterfaceText::InvalidPropertyIndex) + ": 'Language("_L1 + QString::number(Index) + ")'."_L1,
                       MessageBoxStyle::IconCritical);
        return {};
    }
    return d->catalogue.field(listType, Index, valueOr(InfoType, 0));
}

short Kiv::GetLanguageIndex(QString *LanguageNameOrCode, int *LanguageType)
{
    const int listType = valueOr(LanguageType, 0);
    // An unknown list type fails the call with automation error 5, so the caller sees an error
    // rather than the returned 0.
    if (!LanguageCatalogue::isValidListType(listType)) {
        d->raiseError(5, u"Invalid procedure call or argument"_s);
        return 0;
    }
    return short(d->catalogue.indexOf(valueOr(LanguageNameOrCode), listType));
}

bool Kiv::LanguageIsRTL(QVariant *IndexOrLanguageOrCode)
{
    QString englishName;
    qint16 index = 0;
    // errorText is cleared before resolving, so any error text left afterwards comes from this
    // resolution. The English name and index are discarded; only the code is compared.
    d->state().errorText.clear();
    const QString code = d->resolveLanguage(valueOr(IndexOrLanguageOrCode),
                                            KivPrivate::Role::To, englishName, index);
    return kRightToLeftCodes.contains(code);
}

} // namespace Parlon
