// SPDX-License-Identifier: MIT
#include "service.h"

#include "answers/answers.h"
#include "answers/pages.h"
#include "answers/querystring.h"
#include "engines/apertiumengine.h"
#include "engines/languagecodes.h"
#include "engines/speechsynthesizer.h"
#include "engines/translationengine.h"
#include "pagetranslator.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

HttpResponse noCache(HttpResponse response)
{
    response.addHeader("Cache-Control", "no-cache");
    return response;
}

HttpResponse pageResponse(int status, const QString &title, const QString &text)
{
    return noCache(HttpResponse::html(status, Pages::message(title, text)));
}

QString languageName(const QString &code)
{
    const QString name = LanguageCodes::englishName(code);
    return name.isEmpty() ? u"\"%1\""_s.arg(code) : name;
}

} // namespace

Service::Service(TranslationEngine *engine, SpeechSynthesizer *speech, PageTranslator *pages, const FaultPlan &faults,
                 QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_speech(speech)
    , m_pages(pages)
    , m_faults(faults)
{
}

void Service::handle(const HttpRequest &request, const HttpServer::Responder &respond)
{
    using Handler = void (Service::*)(const HttpRequest &, const Respond &);
    static const QHash<QByteArray, Handler> routes = {
        {"/ajax/services/language/translate", &Service::translate},
        {"/ajax/services/language/detect", &Service::detect},
        {"/translate_t", &Service::textPage},
        {"/translate", &Service::pageTranslation},
        {"/translate_tts", &Service::speech},
        {"/", &Service::home},
        {"/terms", &Service::terms},
        {"/errors", &Service::errors},
    };

    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse response = pageResponse(405, u"Method not allowed"_s, u"This service answers GET and HEAD requests."_s);
        response.addHeader("Allow", "GET, HEAD");
        respond(response);
        return;
    }
    if (const auto it = routes.constFind(request.path); it != routes.constEnd()) {
        (this->*(*it))(request, respond);
        return;
    }
    if (request.path.startsWith("/samples/")) {
        sample(request, respond);
        return;
    }
    respond(pageResponse(404, u"Not found"_s, u"There is nothing at this address."_s));
}

Detection Service::detectLanguage(const QString &text) const
{
    Detection detection = m_detector.detect(text);
    if (m_faults.unreliable) {
        detection.reliable = false;
        detection.confidence = detection.confidence / 4;
    }
    return detection;
}

void Service::translateText(const QString &fromCode, const QString &toCode, const QString &text,
                            std::function<void(const TextOutcome &)> done)
{
    auto fail = [&done](const QString &details, int status) {
        TextOutcome outcome;
        outcome.details = details;
        outcome.status = status;
        done(outcome);
    };
    if (text.isEmpty()) {
        fail(Answers::MissingText, 400);
        return;
    }
    QString from = LanguageCodes::normalize(fromCode);
    const QString to = LanguageCodes::normalize(toCode);
    QString detected;
    if (from.isEmpty()) {
        const Detection detection = detectLanguage(text);
        if (detection.language.isEmpty() || !detection.reliable) {
            fail(Answers::CouldNotDetect, 400);
            return;
        }
        from = detected = detection.language;
    }
    if (to.isEmpty() || !m_engine->supports(from, to)) {
        fail(Answers::InvalidPair, 400);
        return;
    }

    // Each row between markers travels on its own, so every marker comes back where it was.
    TranslationJob *job = m_engine->translate(from, to, text.split(u'|'));
    const bool loseMarker = m_faults.loseMarker;
    connect(job, &TranslationJob::finished, this,
            [done = std::move(done), text, detected, loseMarker](TranslationJob *finished) {
                TextOutcome outcome;
                if (finished->error() != TranslationJob::NoError) {
                    outcome.details = finished->error() == TranslationJob::UnsupportedPairError
                        ? QString(Answers::InvalidPair)
                        : u"the translation failed: "_s + finished->errorText();
                    outcome.status = finished->error() == TranslationJob::UnsupportedPairError ? 400 : 500;
                    done(outcome);
                    return;
                }
                QString translation = finished->results().join(u'|');
                if (loseMarker)
                    translation = Answers::dropOneMarker(translation);
                outcome.translation = translation.isEmpty() ? text : translation;
                outcome.detectedSource = detected;
                done(outcome);
            });
}

void Service::translate(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(noCache(HttpResponse::json(Answers::failed(Answers::abuseDetails(m_baseUrl + u"/errors"_s), 403))));
        return;
    }
    const QueryString query(request.query);
    const QString pair = query.text("langpair");
    const qsizetype bar = pair.indexOf(u'|');
    if (bar < 0) {
        respond(noCache(HttpResponse::json(Answers::failed(Answers::InvalidPair, 400))));
        return;
    }
    translateText(pair.left(bar), pair.mid(bar + 1), query.text("q"), [respond](const TextOutcome &outcome) {
        if (outcome.status != 200)
            respond(noCache(HttpResponse::json(Answers::failed(outcome.details, outcome.status))));
        else
            respond(noCache(HttpResponse::json(Answers::translated(outcome.translation, outcome.detectedSource))));
    });
}

void Service::detect(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(noCache(HttpResponse::json(Answers::failed(Answers::abuseDetails(m_baseUrl + u"/errors"_s), 403))));
        return;
    }
    const Detection detection = detectLanguage(QueryString(request.query).text("q"));
    respond(noCache(HttpResponse::json(Answers::detected(detection.language, detection.reliable, detection.confidence))));
}

void Service::textPage(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(pageResponse(403, u"Suspected Terms of Service Abuse"_s,
                             Answers::abuseDetails(m_baseUrl + u"/errors"_s)));
        return;
    }
    const QueryString query(request.query);
    Answers::TextPageContent content;
    content.sourceLanguage = query.text("sl");
    content.targetLanguage = query.text("tl");
    content.sourceText = query.text("text");
    if (content.sourceText.isEmpty()) {
        HttpResponse response = noCache(HttpResponse::html(200, Answers::textPage(content)));
        response.kind = AnswerKind::TextPage;
        respond(response);
        return;
    }
    translateText(content.sourceLanguage, content.targetLanguage, content.sourceText,
                  [respond, content](const TextOutcome &outcome) mutable {
                      if (outcome.status != 200) {
                          content.error = outcome.details == Answers::InvalidPair
                              ? u"There is no translation from %1 to %2."_s.arg(languageName(content.sourceLanguage),
                                                                                   languageName(content.targetLanguage))
                              : outcome.details;
                      } else {
                          content.pieces = Answers::pagePieces(outcome.translation);
                      }
                      HttpResponse response = noCache(HttpResponse::html(200, Answers::textPage(content)));
                      response.kind = AnswerKind::TextPage;
                      respond(response);
                  });
}

void Service::pageTranslation(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(pageResponse(403, u"Suspected Terms of Service Abuse"_s,
                             Answers::abuseDetails(m_baseUrl + u"/errors"_s)));
        return;
    }
    const QueryString query(request.query);
    const QString to = LanguageCodes::normalize(query.text("hl"));
    const QString from = LanguageCodes::normalize(query.text("sl"));
    // The page address follows "u=" unencoded, so it runs to the end of the request, "&" and
    // all. An address that arrives encoded is decoded.
    QByteArray address = query.rawToEnd("u");
    if (!address.contains("://"))
        address = percentDecode(address);
    const QUrl url = QUrl::fromEncoded(address.trimmed(), QUrl::TolerantMode);
    if (to.isEmpty()) {
        respond(pageResponse(400, u"No target language"_s, u"Give the language to translate to as hl."_s));
        return;
    }
    PageTranslation *job = m_pages->translate(url, from, to);
    connect(job, &PageTranslation::finished, this, [respond, url](PageTranslation *finished) {
        switch (finished->error()) {
        case PageTranslation::NoError:
            respond(noCache(HttpResponse::html(200, finished->page())));
            return;
        case PageTranslation::FetchFailedError:
            respond(pageResponse(502, u"The page could not be fetched"_s,
                                 u"%1 could not be fetched: %2."_s.arg(url.toDisplayString(), finished->errorText())));
            return;
        case PageTranslation::TranslationFailedError:
            respond(pageResponse(500, u"The page could not be translated"_s, finished->errorText()));
            return;
        default:
            respond(pageResponse(400, u"The page could not be translated"_s,
                                 u"%1: %2."_s.arg(url.toDisplayString(), finished->errorText())));
            return;
        }
    });
}

void Service::speech(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(pageResponse(403, u"Suspected Terms of Service Abuse"_s,
                             Answers::abuseDetails(m_baseUrl + u"/errors"_s)));
        return;
    }
    const QueryString query(request.query);
    const QString text = query.text("q");
    QString language = LanguageCodes::normalize(query.text("tl"));
    if (text.trimmed().isEmpty()) {
        respond(pageResponse(400, u"No text"_s, u"Give the text to speak as q."_s));
        return;
    }
    if (language.isEmpty()) {
        // Clients send an empty language when theirs could not be resolved: speak the text in
        // the language it is written in.
        language = m_detector.detect(text).language;
        if (language.isEmpty())
            language = u"en"_s;
    }
    SpeechJob *job = m_speech->speak(LanguageCodes::speechVoice(language), text);
    connect(job, &SpeechJob::finished, this, [respond, language](SpeechJob *finished) {
        if (finished->error() == SpeechJob::NoError) {
            HttpResponse response;
            response.contentType = "audio/mpeg";
            response.body = finished->mp3();
            response.kind = AnswerKind::Audio;
            respond(noCache(response));
        } else if (finished->error() == SpeechJob::UnsupportedLanguageError) {
            respond(pageResponse(400, u"No voice"_s, u"There is no voice for %1."_s.arg(languageName(language))));
        } else {
            respond(pageResponse(500, u"Speech failed"_s, finished->errorText()));
        }
    });
}

void Service::home(const HttpRequest &, const Respond &respond)
{
    Pages::HomeContent content;
    content.engineName = m_engine->name();
    content.pairs = m_engine->supportedPairs();
    if (const auto *apertium = qobject_cast<const ApertiumEngine *>(m_engine))
        content.engineModes = apertium->graph().modes();
    content.faults = m_faults.describe();
    respond(noCache(HttpResponse::html(200, Pages::home(content))));
}

void Service::terms(const HttpRequest &, const Respond &respond)
{
    respond(noCache(HttpResponse::html(200, Pages::terms())));
}

void Service::errors(const HttpRequest &, const Respond &respond)
{
    respond(noCache(HttpResponse::html(200, Pages::errors())));
}

void Service::sample(const HttpRequest &request, const Respond &respond)
{
    const QString name = QString::fromUtf8(request.path.mid(QByteArrayView("/samples/").size()));
    const std::optional<SampleFile> file = m_samples.file(name);
    if (!file) {
        respond(pageResponse(404, u"Not found"_s, u"There is no sample file of this name."_s));
        return;
    }
    HttpResponse response;
    response.contentType = file->contentType;
    response.kind = AnswerKind::Binary;
    response.stream = file->body;
    response.addHeader("Accept-Ranges", "bytes");
    response.addHeader("ETag", file->etag);
    response.addHeader("Cache-Control", "public, max-age=86400");

    const qint64 size = file->body->size();
    const QByteArray ifRange = request.header("if-range");
    const ByteRange range = ifRange.isEmpty() || ifRange == file->etag ? parseRange(request.header("range"), size)
                                                                       : ByteRange();
    if (range.kind == ByteRange::Unsatisfiable) {
        HttpResponse refusal = HttpResponse::html(416, Pages::message(u"Range not satisfiable"_s,
                                                                       u"The file has %1 bytes."_s.arg(size)));
        refusal.addHeader("Content-Range", "bytes */" + QByteArray::number(size));
        respond(refusal);
        return;
    }
    if (range.kind == ByteRange::Partial) {
        response.status = 206;
        response.stream = sliceOf(file->body, range.first, range.last - range.first + 1);
        response.addHeader("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                      + QByteArray::number(range.last) + '/' + QByteArray::number(size));
    }
    respond(response);
}

} // namespace ParlonService
