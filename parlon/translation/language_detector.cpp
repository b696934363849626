// SPDX-License-Identifier: MIT
#include "language_detector.h"

#include "translation_answers.h"
#include "translation_progress.h"
#include "translation_requests.h"

#include "core/interface_text.h"
#include "core/numbers.h"
#include "platform/message_boxes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

namespace T = InterfaceText;

} // namespace

// What a detection found, and how it is reported.
struct LanguageDetector::Report
{
    QString outcome; // the message: the language found, or why none was
    QString code;
    QString name;
    bool success = false;
    bool alwaysShown = false; // no text, no sample, no answer: shown whatever ShowMsgBox says
    int icon = MessageBoxStyle::IconWarning;
    int characters = 0;
    int words = 0;
    int bytesSent = 0;
    int bytesReceived = 0;
    int bytesPerSecond = 0;
};

QString LanguageDetector::detect(const QString &text, bool showMessageBox, bool *reliable, QVariant *confidence)
{
    QElapsedTimer clock;
    clock.start();
    const QPointer<QObject> alive(d.lifetime());
    d.state().errorText.clear();

    Report report;
    const std::optional<QString> answer = send(text, report);
    if (!alive)
        return {};
    if (answer) {
        read(*answer, report, reliable, confidence);
        if (!alive)
            return {};
        const qint64 seconds = qMax<qint64>(1, Translation::roundHalfEven(clock.elapsed(), 1000));
        report.bytesPerSecond = int(Translation::roundHalfEven(report.bytesReceived + report.bytesSent, seconds));
    }

    // The event's text is one line.
    QString info = report.outcome;
    info.replace(u'\n', "  "_L1);
    d.raiseTranslationDone(100, info, report.success, report.characters, report.words, report.bytesSent,
                           report.bytesReceived, report.bytesPerSecond, int(clock.elapsed()), report.name);
    if (!alive)
        return {};

    if (report.alwaysShown)
        d.showMessage(report.outcome, MessageBoxStyle::IconWarning);
    else if (showMessageBox)
        d.showMessage(report.outcome, report.icon);
    // The error text keeps the reason of a failed detection for a job that asked for it.
    return alive ? report.code : QString();
}

std::optional<QString> LanguageDetector::send(const QString &text, Report &report)
{
    const QPointer<QObject> alive(d.lifetime());
    if (text.isEmpty()) {
        report.outcome = d.interfaceText(T::NoTextToDetect);
        report.alwaysShown = true;
        return std::nullopt;
    }
    d.raiseWhileTranslating(0, d.interfaceText(T::Wait) + "... "_L1 + d.interfaceText(T::DetectingLanguage), 0, 0,
                            0, 0, 0, 0, QString(), QString());
    if (!alive)
        return std::nullopt;
    const Translation::DetectionSample sample = Translation::detectionSample(text);
    if (sample.text.isEmpty()) {
        report.outcome = d.interfaceText(T::NoTextToDetect);
        report.alwaysShown = true;
        return std::nullopt;
    }

    const QString address = Translation::detectAddress(d.state().configuration.detectServiceBase.toString(),
                                                       d.translationState().googleVersion, d.encodeUniURL(sample.text),
                                                       d.translationState().maxUri);
    const int record = m_transport.queue(address);
    if (!alive)
        return std::nullopt;
    switch (m_transport.wait(record)) {
    case RequestTransport::Ending::Gone:
        return std::nullopt;
    case RequestTransport::Ending::Cancelled:
        report.outcome = d.state().errorText;
        return std::nullopt;
    case RequestTransport::Ending::Interrupted:
        // The request ended without an answer: the transport's error text tells why.
        if (d.state().errorText.isEmpty())
            d.state().errorText = d.interfaceText(T::NothingReturned);
        report.outcome = d.state().errorText;
        return std::nullopt;
    case RequestTransport::Ending::Complete:
    case RequestTransport::Ending::ErrorText:
        break;
    }
    const QString file = m_transport.answerFile(record);
    if (file.isEmpty()) {
        d.state().errorText = d.interfaceText(T::MustBeConnected) + " '"_L1 + ComponentTitle + "'."_L1;
        d.translationState().interruption = Outcome::failure(Outcome::Kind::NotConnected, 0, d.state().errorText);
        report.outcome = d.state().errorText;
        report.alwaysShown = true;
        return std::nullopt;
    }

    const QString answer = d.loadAnswerFile(file).value_or(QString());
    report.characters = sample.characters;
    report.words = sample.words;
    report.bytesSent = int(2 * address.size());
    report.bytesReceived = int(2 * answer.size());
    return answer;
}

void LanguageDetector::read(const QString &answer, Report &report, bool *reliable, QVariant *confidence)
{
    const QPointer<QObject> alive(d.lifetime());
    QString language;
    double confidenceValue = 0;
    bool isReliable = reliable && *reliable;
    if (!answer.isEmpty()) {
        language = Translation::readField(answer, Translation::AnswerField::Language);
        const QString reliability = Translation::readField(answer, Translation::AnswerField::IsReliable);
        if (!reliability.isEmpty())
            isReliable = reliability.trimmed() == "true"_L1;
        confidenceValue = Translation::readField(answer, Translation::AnswerField::Confidence).trimmed().toDouble();
        if (reliable)
            *reliable = isReliable;
        if (confidence)
            *confidence = confidenceValue;
    }
    if (language.isEmpty() || readsAsNumber(QStringView(language))) {
        d.state().errorText = d.getLanguageName(QString(), false, false, true);
        report.icon = MessageBoxStyle::IconWarning;
    } else {
        report.code = language;
        report.icon = MessageBoxStyle::IconInformation;
    }
    if (!alive)
        return;
    report.name = d.getLanguageName(report.code, false, false, true);
    if (!alive)
        return;
    report.outcome = d.interfaceText(T::LanguageSeemsToBe) + " '"_L1 + report.name + "'."_L1;
    if (confidence) {
        report.outcome += u'\n' + d.interfaceText(T::Reliable) + " = "_L1 + (isReliable ? "True"_L1 : "False"_L1) + ", "_L1
                + d.interfaceText(T::Confidence) + " = "_L1 + QLocale().toString(confidenceValue) + u'.';
        report.icon = !report.code.isEmpty() && isReliable ? MessageBoxStyle::IconInformation
                                                           : MessageBoxStyle::IconWarning;
    }
    report.success = report.icon == MessageBoxStyle::IconInformation;
}

QString LanguageDetector::readPage(const QString &url)
{
    QElapsedTimer clock;
    clock.start();
    const QPointer<QObject> alive(d.lifetime());
    d.state().errorText.clear();

    const int record = m_transport.queue(url);
    if (!alive)
        return {};
    QString text;
    if (record <= 0) {
        // The address could not even be read from.
        d.state().errorText = url + ": "_L1 + d.interfaceText(T::InvalidUrl);
    } else {
        switch (m_transport.wait(record)) {
        case RequestTransport::Ending::Gone:
            return {};
        case RequestTransport::Ending::Cancelled:
        case RequestTransport::Ending::ErrorText:
            break;
        case RequestTransport::Ending::Interrupted:
            if (d.state().errorText.isEmpty())
                d.state().errorText = d.interfaceText(T::NothingReturned);
            break;
        case RequestTransport::Ending::Complete: {
            const QString file = m_transport.answerFile(record);
            if (!file.isEmpty() && QFileInfo(file).isFile())
                text = d.loadAnswerFile(file).value_or(QString());
            else
                d.state().errorText = url + ": "_L1 + d.interfaceText(T::InvalidUrl);
            break;
        }
        }
    }
    const bool ok = d.state().errorText.isEmpty();
    d.raiseTranslationDone(100, ok ? d.interfaceText(T::Done) : d.state().errorText, ok, 0, 0, int(2 * url.size()),
                           int(2 * text.size()), 0, int(clock.elapsed()), QString());
    if (!alive || !d.state().errorText.isEmpty())
        return {};
    return text;
}

} // namespace Parlon
