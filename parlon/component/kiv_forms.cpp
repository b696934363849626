// SPDX-License-Identifier: MIT
// The component's member TranslateForm: a thin forward into FormTranslations, which reaches
// the translation engine, the language names and the menu walk through the services below.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"

#include "captions/captions.h"
#include "localisation/form_translation.h"

#include <QPointer>

namespace Parlon {
namespace {

class FormsThroughComponent final : public FormTranslationServices
{
public:
    explicit FormsThroughComponent(KivPrivate &d) : d(d) {}

    std::optional<QString> resolveTarget(const QVariant &language) override
    {
        d.state().errorText.clear();
        QString englishName;
        qint16 index = 0;
        const QString code = d.resolveLanguage(language, KivPrivate::Role::To, englishName, index);
        if (!d.state().errorText.isEmpty()) {
            d.state().errorText.clear();
            return std::nullopt;
        }
        return code;
    }

    QString languageName(const QString &code) override
    {
        return d.getLanguageName(code, false, false, false);
    }

    QString interfaceText(int n) override { return d.interfaceText(n); }

    std::optional<QString> loadTextFile(const QString &path) override
    {
        return d.files.load(path, Kiv::Utf8);
    }

    QString translate(const QString &text, const QString &toCode, const QString &caption) override
    {
        bool clearCache = false;
        return d.privateTranslate(text, toCode, QString(), clearCache, caption);
    }

    void applyMenuCaptions(QWidget *form, const QList<QPair<QString, QString>> &pairs, bool drawFlags,
                           int flagSize) override
    {
        QList<MenuCaptionPair> table;
        for (const auto &[source, translated] : pairs)
            table.append({source, translated});
        d.captions().applyMenuCaptions(form, table, drawFlags, flagSize);
    }

private:
    KivPrivate &d;
};

} // namespace

QString Kiv::TranslateForm(QObject *TheForm, QString *LoadFromFile, bool *ResetToOriginal,
                           QVariant *ToLngPairIndexOrLanguageOrCode, bool *ResetAllTranslations, bool *SkipTagsXYZ,
                           bool *DrawFlagBMP, short *FlagSize)
{
    FormTranslations::Options options;
    options.loadFromFile = valueOr(LoadFromFile);
    options.resetToOriginal = ResetToOriginal && *ResetToOriginal;
    options.language = valueOr(ToLngPairIndexOrLanguageOrCode);
    options.resetAllTranslations = ResetAllTranslations && *ResetAllTranslations;
    options.skipTagsXyz = SkipTagsXYZ && *SkipTagsXYZ;
    options.drawFlags = DrawFlagBMP && *DrawFlagBMP;
    options.flagSize = valueOr(FlagSize, 100);

    const QPointer<Kiv> alive(this);
    FormsThroughComponent services(*d);
    const QString result = d->formTranslations().translateForm(TheForm, options, services);
    // A reused translation tells the caller through ResetToOriginal.
    if (alive && ResetToOriginal && options.resetToOriginal)
        *ResetToOriginal = true;
    return result;
}

} // namespace Parlon
