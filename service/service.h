// SPDX-License-Identifier: MIT
#pragma once

#include "answers/jsonapi.h"
#include "engines/languagedetector.h"
#include "http/faults.h"
#include "http/httpserver.h"
#include "samples/samplefiles.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace ParlonService {

class PageTranslator;
class SpeechSynthesizer;
class TranslationEngine;

// The route table: which request path is answered by which handler. Handlers check their
// inputs, ask an engine, and hand the outcome to the pure answer builders.
class Service : public QObject
{
    Q_OBJECT
public:
    Service(TranslationEngine *engine, SpeechSynthesizer *speech, PageTranslator *pages, const FaultPlan &faults,
            QObject *parent = nullptr);

    // The address clients reach the service under, for links inside answers.
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    // Where the statistics page finds the number of open connections.
    void setConnectionCounter(std::function<int()> counter) { m_connectionCounter = std::move(counter); }

    void handle(const HttpRequest &request, const HttpServer::Responder &respond);

    // Answers one translation request of the pair inside the service, as if a client had sent
    // it, so that the first real request finds the request path's code and tables (the query,
    // the language codes, the route, the engine's job, the answer's JSON) already in use. The
    // request is not counted; its row is, like any row. done is called once it is answered.
    void rehearse(const QString &fromCode, const QString &toCode, std::function<void()> done);

private:
    using Respond = HttpServer::Responder;
    void translate(const HttpRequest &request, const Respond &respond);
    void detect(const HttpRequest &request, const Respond &respond);
    void textPage(const HttpRequest &request, const Respond &respond);
    void pageTranslation(const HttpRequest &request, const Respond &respond);
    void speech(const HttpRequest &request, const Respond &respond);
    void home(const HttpRequest &request, const Respond &respond);
    void terms(const HttpRequest &request, const Respond &respond);
    void errors(const HttpRequest &request, const Respond &respond);
    void sample(const HttpRequest &request, const Respond &respond);
    void stats(const HttpRequest &request, const Respond &respond);

    // the JSON API for other programs
    void apiTranslate(const HttpRequest &request, const Respond &respond);
    void apiDetect(const HttpRequest &request, const Respond &respond);
    void apiLanguages(const HttpRequest &request, const Respond &respond);
    void apiSettings(const HttpRequest &request, const Respond &respond);
    void apiPreflight(const HttpRequest &request, const Respond &respond);
    QList<JsonApi::Language> languageList() const;

    // The outcome of translating a text: the translation, or the details and status of the
    // failure as the JSON answer reports them.
    struct TextOutcome
    {
        QString translation;
        QString detectedSource; // set when the source language was detected
        QString details;
        int status = 200;
    };
    void translateText(const QString &from, const QString &to, const QString &text,
                       std::function<void(const TextOutcome &)> done);
    Detection detectLanguage(const QString &text) const;

    TranslationEngine *m_engine;
    SpeechSynthesizer *m_speech;
    PageTranslator *m_pages;
    FaultPlan m_faults;
    LanguageDetector m_detector;
    SampleLibrary m_samples;
    QString m_baseUrl;
    std::function<int()> m_connectionCounter;
    QElapsedTimer m_uptime;
    quint64 m_requests = 0;
};

} // namespace ParlonService
