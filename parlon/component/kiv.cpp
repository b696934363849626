// SPDX-License-Identifier: MIT
#include "kiv.h"
#include "kiv_p.h"
#include "member_error.h"

#include "captions/captions.h"
#include "downloads/download_queue.h"
#include "localisation/form_translation.h"
#include "platform/handle_registry.h"
#include "platform/message_boxes.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/system_information.h"
#include "speech/speech_state.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>

#include <optional>

using namespace Qt::StringLiterals;

namespace Parlon {

namespace {
constexpr int ComponentSize = 32;
} // namespace

KivPrivate::KivPrivate(Kiv *component)
    : q(component)
{
}

KivPrivate::~KivPrivate() = default;

Captions &KivPrivate::captions()
{
    if (!captionsState) {
        captionsState = std::make_unique<Captions>(catalogue);
        captionsState->createFlagCache();
    }
    return *captionsState;
}

FormTranslations &KivPrivate::formTranslations()
{
    if (!formTranslationsState)
        formTranslationsState = std::make_unique<FormTranslations>();
    return *formTranslationsState;
}

void KivPrivate::create()
{
    // Each step returns the description of its failure. The first failure is reported as a
    // damaged resource file and the later steps are skipped: the component stays usable, but
    // without what they would have made.
    using Step = std::optional<QString> (KivPrivate::*)();
    static constexpr Step steps[] = {
        &KivPrivate::createUnicodeBlockTable,   &KivPrivate::createFormTranslationCache,
        &KivPrivate::createEnglishTexts,        &KivPrivate::createLanguages,
        &KivPrivate::createEnglishInterface,    &KivPrivate::createWorkingFolder,
        &KivPrivate::createEnglishLanguageFile, &KivPrivate::createListsAndConsent,
    };
    for (const Step step : steps) {
        if (const std::optional<QString> failure = (this->*step)()) {
            showMessage("The resourcefile 'Kiv.res' is damage or missing."_L1 + u"\n\n"_s + *failure,
                        MessageBoxStyle::IconCritical);
            return;
        }
    }
    // Without a synthesiser speech is simply not available; the component works on.
    createSpeech();
    translation.translateModeAsync = true;
}

std::optional<QString> KivPrivate::createUnicodeBlockTable()
{
    return buildUnicodeBlockTable();
}

std::optional<QString> KivPrivate::createFormTranslationCache()
{
    formTranslations();
    return {};
}

std::optional<QString> KivPrivate::createEnglishTexts()
{
    if (std::optional<QString> failure = interfaceLanguage.loadEnglishTexts())
        return failure;
    translation.maxUri = 2048;
    return {};
}

std::optional<QString> KivPrivate::createLanguages()
{
    // The language rows are read knowing the user's language, so that the system language
    // and English are found on the way.
    systemLanguageName = SystemInformation::userLanguageName();
    if (!catalogue.load(systemLanguageName))
        return u"The language table could not be read."_s;
    interfaceLanguage.addLanguageNamesToSource();
    return {};
}

std::optional<QString> KivPrivate::createEnglishInterface()
{
    state().configuration = Configuration::load();
    state().pathKiv = state().configuration.installationFolder + "Kiv/"_L1;
    interfaceLanguage.useEnglish();
    buildDefaultFileFilter();
    return {};
}

std::optional<QString> KivPrivate::createWorkingFolder()
{
    // The folder that holds the working folder is this installation's own and is made when
    // missing; the working folder itself is made as one directory.
    const QString parent = state().configuration.installationFolder;
    if (!QDir().mkpath(parent))
        return u"Can not create directory '%1'."_s.arg(parent);
    if (!QFileInfo(state().pathKiv).isDir())
        makeDir(state().pathKiv);
    return {};
}

std::optional<QString> KivPrivate::createEnglishLanguageFile()
{
    // Read, or written from the source when it is missing or damaged.
    interfaceLanguage.languageFile = state().pathKiv + "English.kiv"_L1;
    interfaceLanguage.translate(u"en"_s, true);
    return {};
}

std::optional<QString> KivPrivate::createListsAndConsent()
{
    captions().createFlagCache();
    downloadQueue().createRecords(100);
    interfaceLanguage.readConsentRecord();
    downloadQueue().setInitialMax(100);
    captions().clearMenuCaptionTable();
    translation.googleVersion = u"1.0"_s;
    return {};
}

void KivPrivate::destroy()
{
    interfaceLanguage.clear();
    downloads.reset(); // the records, and the data of their reads
    speech.reset();    // stops any speech and releases the voice
    formTranslationsState.reset();
    if (captionsState)
        captionsState->releaseFlagCache();
    captionsState.reset(); // with it the menu caption table
}

int KivPrivate::showMessage(const QString &text, int style, const QString &caption, QWidget *owner, bool force)
{
    if (!force && state().silentMode)
        return MessageBoxAnswer::None;
    if (!owner)
        owner = QApplication::activeWindow();
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption.isEmpty() ? QString(ComponentTitle) : caption;
    request.style = !force && style < MessageBoxStyle::SystemModal ? style + MessageBoxStyle::SystemModal : style;
    request.owner = owner;

    // Refreshing the host lets pending events run; the component may be destroyed meanwhile.
    const QPointer<Kiv> alive(q);
    refreshHost();
    if (!alive)
        return MessageBoxAnswer::None;
    const int answer = Platform::instance()->messageBoxes().show(request);
    if (alive)
        refreshHost();
    return answer;
}

QObject *KivPrivate::lifetime()
{
    return q;
}

void KivPrivate::raiseWhileTranslating(short percentDone, const QString &info, int characters, int charactersTotal,
                                       int bytesSent, int bytesReceived, int charactersPerSecond, int milliseconds,
                                       const QString &detectedLanguage, const QString &detectedLanguageTo)
{
    Q_EMIT q->WhileTranslating(percentDone, info, characters, charactersTotal, bytesSent, bytesReceived,
                               charactersPerSecond, milliseconds, detectedLanguage, detectedLanguageTo);
}

void KivPrivate::refreshHost()
{
    if (QWidget *host = q->window())
        host->update();
    QCoreApplication::processEvents();
}

void KivPrivate::raiseTranslationDone(short percentDone, const QString &info, bool noError, int chars,
                                      int words, int bytesSent, int bytesReceived, int charsPerSecond,
                                      int milliseconds, const QString &detectedLanguage)
{
    // NoError travels by reference; what a handler stores there is not read back.
    bool noErrorArgument = noError;
    Q_EMIT q->TranslationDone(percentDone, info, &noErrorArgument, chars, words, bytesSent, bytesReceived,
                              charsPerSecond, milliseconds, detectedLanguage);
}

void KivPrivate::raiseSendingInfo(const QString &info, bool isError)
{
    Q_EMIT q->SendingInfo(info, isError);
}

void KivPrivate::raiseError(int code, const QString &description)
{
    // Late-bound hosts read this after each call, as an automation error of the member.
    q->setProperty(LateBinding::MemberErrorProperty, QVariantList{code, description});
}

Kiv::Kiv(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<KivPrivate>(this))
{
    setObjectName(u"Kiv"_s);
    setFixedSize(ComponentSize, ComponentSize);
    setEnabled(false);
    d->tmr = new QTimer(this);
    d->tmr->setObjectName(u"tmr"_s);
    d->tmr->setInterval(2000);
    d->create();
}

Kiv::~Kiv()
{
    d->destroy();
}

void Kiv::paintEvent(QPaintEvent *)
{
    // The component's picture: a speech bubble on a blue tile.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0xbf));
    painter.drawRoundedRect(QRectF(0.5, 0.5, ComponentSize - 1, ComponentSize - 1), 5, 5);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(5, 6, 22, 15));
    const QPointF tail[] = {{10, 18}, {8, 26}, {16, 20}};
    painter.drawPolygon(tail, 3);
    painter.setPen(QColor(0x1f, 0x5f, 0xbf));
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(5, 6, 22, 15), Qt::AlignCenter, u"Kiv"_s);
}

void Kiv::resizeEvent(QResizeEvent *event)
{
    // The component keeps its size whatever the host asks.
    if (event->size() != QSize(ComponentSize, ComponentSize))
        resize(ComponentSize, ComponentSize);
    QWidget::resizeEvent(event);
}

QString Kiv::version() const { return u"1.0.0"_s; }
QString Kiv::title() const { return ComponentTitle; }
QString Kiv::googleVersion() const { return d->translation.googleVersion; }
void Kiv::setGoogleVersion(const QString &value) { d->translation.googleVersion = value; }
QString Kiv::googleKey() const { return d->translation.googleKey; }
void Kiv::setGoogleKey(const QString &value) { d->translation.googleKey = value; }
QString Kiv::googleUserIP() const { return d->translation.googleUserIP; }
void Kiv::setGoogleUserIP(const QString &value) { d->translation.googleUserIP = value; }
bool Kiv::translateModeGT() const { return d->translation.translateModeGT; }
void Kiv::setTranslateModeGT(bool value) { d->translation.translateModeGT = value; }
bool Kiv::translateModeAsync() const { return d->translation.translateModeAsync; }
void Kiv::setTranslateModeAsync(bool value) { d->translation.translateModeAsync = value; }
bool Kiv::silentMode() const { return d->state().silentMode; }
void Kiv::setSilentMode(bool value) { d->state().silentMode = value; }
short Kiv::maxUri() const { return d->translation.maxUri; }
void Kiv::setMaxUri(short value) { d->translation.maxUri = qMax<short>(value, 100); }
QString Kiv::pathKiv() const { return d->state().pathKiv; }
QString Kiv::interfaceCode() const { return d->interfaceLanguage.interfaceCode; }

int Kiv::windowHandle32()
{
    return int(quint32(winId()));
}

int Kiv::deviceContextHandle()
{
    // There are no device contexts here; the component's drawing surface gets a handle.
    return HandleRegistry::instance().handleFor(this);
}

QString Kiv::GetAPIError(int ErrCode)
{
    return SystemError::text(ErrCode != 0 ? ErrCode : SystemError::last());
}

} // namespace Parlon
