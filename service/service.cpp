// SPDX-License-Identifier: MIT
#include "service.h"

#include "answers/answers.h"
#include "answers/pages.h"
#include "answers/jsonapi.h"
#include "answers/querystring.h"
#include "answers/statistics.h"
#include "answers/htmldocument.h"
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

// Returns the response with "Cache-Control: no-cache" added, so clients revalidate it each time;
// nearly every answer passes through here, while sample files set their own public, day-long
// caching instead.
HttpResponse noCache(HttpResponse response)
{
    response.addHeader("Cache-Control", "no-cache");
    return response;
}

// Builds an HTML message page with the given status and title through Pages::message, uncached;
// used for 404, 405 and 403 answers and for the errors of the page, speech and page-translation
// routes.
HttpResponse pageResponse(int status, const QString &title, const QString &text)
{
    return noCache(HttpResponse::html(status, Pages::message(title, text)));
}

// An answer of the JSON API: strict JSON, readable from pages of any origin (the service holds
// no user data and asks for no credentials, so there is nothing a foreign page could steal).
HttpResponse apiResponse(int status, const QByteArray &json)
{
    HttpResponse response;
    response.status = status;
    response.contentType = QByteArrayLiteral("application/json");
    response.body = json;
    response.kind = AnswerKind::Json;
    response.addHeader("Access-Control-Allow-Origin", "*");
    return noCache(response);
}

// Wraps the message with JsonApi::error and sends it through apiResponse, so API errors carry the
// same any-origin header and no-cache as successful answers.
HttpResponse apiError(int status, const QString &message)
{
    return apiResponse(status, JsonApi::error(message));
}

// English name of a code for messages shown to people; when the catalogue has no name for it, the
// code itself is shown in double quotes, e.g. an unknown "qq" appears as "qq" with its quotes.
QString languageName(const QString &code)
{
    const QString name = LanguageCodes::englishName(code);
    return name.isEmpty() ? u"\"%1\""_s.arg(code) : name;
}

} // namespace

// Keeps the engine, speech and page-translator pointers for use by every route, and starts the
// uptime clock, so /stats reports seconds since construction.
Service::Service(TranslationEngine *engine, SpeechSynthesizer *speech, PageTranslator *pages, const FaultPlan &faults,
                 QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_speech(speech)
    , m_pages(pages)
    , m_faults(faults)
{
    m_uptime.start();
}

void Service::handle(const HttpRequest &request, const HttpServer::Responder &respond)
{
    // Counted before routing, so 404s, 405s and preflights also appear in the total that /stats
    // reports.
    ++m_requests;
    using Handler = void (Service::*)(const HttpRequest &, const Respond &);
    // A path may carry several routes, one per method, e.g. /translate answers GET with a page
    // translation and POST with the JSON API.
    struct Route
    {
        QByteArrayView method; // GET routes answer HEAD too
        Handler handler;
    };
    // Paths of the JSON API, which browsers may call from pages of other origins.
    static const QList<QByteArray> apiPaths = {"/translate", "/detect", "/languages", "/frontend/settings"};
    // Built once, on the first call; keyed by the path alone, without the query string. Paths
    // under /samples/ are not listed and are matched by prefix below.
    static const QHash<QByteArray, QList<Route>> routes = {
        {"/ajax/services/language/translate", {{"GET", &Service::translate}}},
        {"/ajax/services/language/detect", {{"GET", &Service::detect}}},
        {"/translate_t", {{"GET", &Service::textPage}}},
        {"/translate", {{"GET", &Service::pageTranslation}, {"POST", &Service::apiTranslate}}},
        {"/translate_tts", {{"GET", &Service::speech}}},
        {"/", {{"GET", &Service::home}}},
        {"/terms", {{"GET", &Service::terms}}},
        {"/errors", {{"GET", &Service::errors}}},
        {"/stats", {{"GET", &Service::stats}}},
        {"/detect", {{"POST", &Service::apiDetect}}},
        {"/languages", {{"GET", &Service::apiLanguages}}},
        {"/frontend/settings", {{"GET", &Service::apiSettings}}},
    };

    // HEAD is matched as GET, so every GET route serves HEAD as well without a Route of its own.
    const QByteArray method = request.isHead() ? QByteArray("GET") : request.method;
    const bool api = apiPaths.contains(request.path);
    // Only the JSON API paths answer a CORS preflight; OPTIONS to any other path falls through to
    // the 405 answer below.
    if (api && method == "OPTIONS") {
        apiPreflight(request, respond);
        return;
    }
    QList<Route> pathRoutes = routes.value(request.path);
    // Any path under /samples/ that is not in the table goes to sample, which itself answers 404
    // for names it does not know.
    if (pathRoutes.isEmpty() && request.path.startsWith("/samples/"))
        pathRoutes = {{"GET", &Service::sample}};
    if (pathRoutes.isEmpty()) {
        respond(pageResponse(404, u"Not found"_s, u"There is nothing at this address."_s));
        return;
    }
    // The Allow list is built while scanning, with HEAD after each GET and OPTIONS on API paths.
    // Example: PUT to /translate gives "GET, HEAD, POST, OPTIONS"; POST to /stats gives "GET,
    // HEAD".
    QByteArrayList allowed;
    for (const Route &route : std::as_const(pathRoutes)) {
        // The first route whose method matches wins; its handler gets the responder and may answer
        // later, once an engine job has finished.
        if (route.method == method) {
            (this->*route.handler)(request, respond);
            return;
        }
        allowed.append(route.method.toByteArray());
        if (route.method == "GET")
            allowed.append("HEAD");
    }
    if (api)
        allowed.append("OPTIONS");
    // The same Allow list goes both into the page text and into the Allow header.
    HttpResponse response = pageResponse(405, u"Method not allowed"_s,
                                         u"This address answers %1 requests."_s.arg(QString::fromLatin1(allowed.join(", "))));
    response.addHeader("Allow", allowed.join(", "));
    respond(response);
}

// Runs one fixed sentence through the legacy translate handler, bypassing handle, so it is neither
// routed nor counted in the request total. The answer is thrown away and done is called whatever
// the outcome; with the abuse fault set, translate answers at once, so done runs before this
// returns.
void Service::rehearse(const QString &fromCode, const QString &toCode, std::function<void()> done)
{
    HttpRequest request;
    request.method = "GET";
    request.path = "/ajax/services/language/translate";
    // The pair and text are percent-encoded the way a client would put them into the query string.
    request.query = "v=1.0&langpair=" + QUrl::toPercentEncoding(fromCode + u'|' + toCode)
        + "&q=" + QUrl::toPercentEncoding(u"Good morning, the service is ready for you."_s);
    // The target is rebuilt from path and query so the request looks like one the server received.
    request.target = request.path + '?' + request.query;
    translate(request, [done = std::move(done)](const HttpResponse &) { done(); });
}

// Every route except speech detects through here. With the unreliable fault the result is marked
// unreliable and its confidence cut to a quarter, e.g. 80 becomes 20; translateText then refuses
// to guess a source, while apiTranslate, which ignores reliability, still goes ahead.
Detection Service::detectLanguage(const QString &text) const
{
    Detection detection = m_detector.detect(text);
    if (m_faults.unreliable) {
        detection.reliable = false;
        detection.confidence = detection.confidence / 4;
    }
    return detection;
}

// Shared by the legacy JSON route and the text page: validates the pair, detects a missing source
// and calls done exactly once, either right away on a refusal or when the engine job finishes.
// Success leaves status at TextOutcome's default, which callers compare with 200.
void Service::translateText(const QString &fromCode, const QString &toCode, const QString &text,
                            std::function<void(const TextOutcome &)> done)
{
    // Captures done by reference, which holds only because it is called before this method
    // returns, never from the job's callback.
    auto fail = [&done](const QString &details, int status) {
        TextOutcome outcome;
        outcome.details = details;
        outcome.status = status;
        done(outcome);
    };
    // An empty text is refused before any detection or engine work.
    if (text.isEmpty()) {
        fail(Answers::MissingText, 400);
        return;
    }
    QString from = LanguageCodes::normalize(fromCode);
    const QString to = LanguageCodes::normalize(toCode);
    QString detected;
    if (from.isEmpty()) {
        const Detection detection = detectLanguage(text);
        // An empty source code means detect; a guess that is empty or not reliable is refused
        // rather than used.
        if (detection.language.isEmpty() || !detection.reliable) {
            fail(Answers::CouldNotDetect, 400);
            return;
        }
        // detected is filled only when the source was guessed, so detectedSource stays empty when
        // the caller named the source.
        from = detected = detection.language;
    }
    // The target must normalize to a known code and the engine must support the pair, including a
    // detected source.
    if (to.isEmpty() || !m_engine->supports(from, to)) {
        fail(Answers::InvalidPair, 400);
        return;
    }

    // Each row between markers travels on its own, so every marker comes back where it was.
    TranslationJob *job = m_engine->translate(from, to, text.split(u'|'));
    // Copied into the callback so the fault applies as it was set when the job started.
    const bool loseMarker = m_faults.loseMarker;
    // The connection has this Service as its context, so the callback is dropped if the Service
    // goes away before the job finishes.
    connect(job, &TranslationJob::finished, this,
            [done = std::move(done), text, detected, loseMarker](TranslationJob *finished) {
                TextOutcome outcome;
                // An unsupported pair reported by the engine becomes the same 400 InvalidPair
                // answer as the early check; any other engine error is a 500 carrying the engine's
                // text.
                if (finished->error() != TranslationJob::NoError) {
                    outcome.details = finished->error() == TranslationJob::UnsupportedPairError
                        ? QString(Answers::InvalidPair)
                        : u"the translation failed: "_s + finished->errorText();
                    outcome.status = finished->error() == TranslationJob::UnsupportedPairError ? 400 : 500;
                    done(outcome);
                    return;
                }
                // Rows are joined back with "|" in the order they were split, e.g. "a|b" goes out
                // as rows ["a","b"] and ["x","y"] comes back as "x|y".
                QString translation = finished->results().join(u'|');
                // With the loseMarker fault one marker is dropped from the joined translation.
                if (loseMarker)
                    translation = Answers::dropOneMarker(translation);
                // An empty translation falls back to the original text.
                outcome.translation = translation.isEmpty() ? text : translation;
                outcome.detectedSource = detected;
                done(outcome);
            });
}

void Service::translate(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        // The abuse fault refuses every call with a 403 answer that points to the /errors page.
        respond(noCache(HttpResponse::json(Answers::failed(Answers::abuseDetails(m_baseUrl + u"/errors"_s), 403))));
        return;
    }
    const QueryString query(request.query);
    const QString pair = query.text("langpair");
    // The pair is split at its first "|": "en|es" gives "en" and "es", "|es" gives an empty source
    // that translateText detects, and a pair without "|" is refused at once.
    const qsizetype bar = pair.indexOf(u'|');
    if (bar < 0) {
        respond(noCache(HttpResponse::json(Answers::failed(Answers::InvalidPair, 400))));
        return;
    }
    // The responder is copied into the callback because translateText may answer after this
    // handler has returned.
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
    // Unlike translation, an empty or missing q is not refused; the detector's result is returned
    // as is, with the unreliable fault applied.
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
    // Without text the empty form is shown, with no engine call.
    if (content.sourceText.isEmpty()) {
        HttpResponse response = noCache(HttpResponse::html(200, Answers::textPage(content)));
        response.kind = AnswerKind::TextPage;
        respond(response);
        return;
    }
    translateText(content.sourceLanguage, content.targetLanguage, content.sourceText,
                  [respond, content](const TextOutcome &outcome) mutable {
                      if (outcome.status != 200) {
                          // An invalid pair gets a readable message naming both languages through
                          // languageName; other failures show their details unchanged.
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
    // hl is the target and sl the source; an empty sl is passed on to the page translator as is.
    const QString to = LanguageCodes::normalize(query.text("hl"));
    const QString from = LanguageCodes::normalize(query.text("sl"));
    // The page address follows "u=" unencoded, so it runs to the end of the request, "&" and
    // all. An address that arrives encoded is decoded.
    QByteArray address = query.rawToEnd("u");
    // An address without "://" is taken to be percent-encoded, e.g. one whose "://" arrives as
    // "%3A%2F%2F", and is decoded; one with "://" is left raw so its own escapes survive.
    if (!address.contains("://"))
        address = percentDecode(address);
    const QUrl url = QUrl::fromEncoded(address.trimmed(), QUrl::TolerantMode);
    // Only the target is checked here; the address is not validated, so a bad one is reported by
    // the page translator and lands in the 400 case below.
    if (to.isEmpty()) {
        respond(pageResponse(400, u"No target language"_s, u"Give the language to translate to as hl."_s));
        return;
    }
    PageTranslation *job = m_pages->translate(url, from, to);
    connect(job, &PageTranslation::finished, this, [respond, url](PageTranslation *finished) {
        // A fetch failure is answered 502, a translation failure 500, and every other error 400
        // naming the address.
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
    // Text of only whitespace is refused as well.
    if (text.trimmed().isEmpty()) {
        respond(pageResponse(400, u"No text"_s, u"Give the text to speak as q."_s));
        return;
    }
    if (language.isEmpty()) {
        // Clients send an empty language when theirs could not be resolved: speak the text in
        // the language it is written in.
        language = m_detector.detect(text).language;
        // Detection here uses the detector directly, so the unreliable fault does not apply; when
        // it finds nothing, English is spoken.
        if (language.isEmpty())
            language = u"en"_s;
    }
    // The normalized language is mapped to a voice by LanguageCodes::speechVoice.
    SpeechJob *job = m_speech->speak(LanguageCodes::speechVoice(language), text);
    connect(job, &SpeechJob::finished, this, [respond, language](SpeechJob *finished) {
        // The MP3 is sent uncached with the response's default status; an unsupported language
        // becomes a 400 page naming it, any other failure a 500.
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
    // The engine modes are listed only when the engine is an ApertiumEngine; for any other engine
    // qobject_cast gives null and the list stays empty.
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
    // The name is what follows "/samples/", read as UTF-8 with no percent-decoding, e.g.
    // "/samples/setup.exe" gives "setup.exe".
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
    // The files are identical on every run, so ranges are offered and the ETag and a day-long
    // public cache (86400 seconds) stay valid across restarts.
    response.addHeader("Accept-Ranges", "bytes");
    response.addHeader("ETag", file->etag);
    response.addHeader("Cache-Control", "public, max-age=86400");

    const qint64 size = file->body->size();
    const QByteArray ifRange = request.header("if-range");
    // A Range is honoured only when If-Range is absent or equals the ETag; otherwise the default
    // ByteRange is Whole and the full file is sent.
    const ByteRange range = ifRange.isEmpty() || ifRange == file->etag ? parseRange(request.header("range"), size)
                                                                       : ByteRange();
    if (range.kind == ByteRange::Unsatisfiable) {
        HttpResponse refusal = HttpResponse::html(416, Pages::message(u"Range not satisfiable"_s,
                                                                       u"The file has %1 bytes."_s.arg(size)));
        refusal.addHeader("Content-Range", "bytes */" + QByteArray::number(size));
        respond(refusal);
        return;
    }
    // The range is inclusive: for a 1000-byte file, "bytes=100-199" gives first 100 and last 199,
    // a 100-byte slice and "Content-Range: bytes 100-199/1000", with status 206.
    if (range.kind == ByteRange::Partial) {
        response.status = 206;
        response.stream = sliceOf(file->body, range.first, range.last - range.first + 1);
        response.addHeader("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                      + QByteArray::number(range.last) + '/' + QByteArray::number(size));
    }
    // A whole file keeps the response's default status and streams the full body.
    respond(response);
}

void Service::stats(const HttpRequest &, const Respond &respond)
{
    ServiceStatistics statistics;
    statistics.engine = m_engine->name();
    // Uptime is whole seconds, truncated, e.g. 2999 ms reports 2.
    statistics.uptimeSeconds = m_uptime.elapsed() / 1000;
    statistics.requests = m_requests;
    // Connections count as zero when no counter callback has been set.
    statistics.connections = m_connectionCounter ? m_connectionCounter() : 0;
    statistics.pipelines = m_engine->runningWorkers();
    statistics.rows = m_engine->counters();
    // Sent through apiResponse, so the statistics are uncached JSON readable from any origin.
    HttpResponse response = apiResponse(200, statisticsAnswer(statistics));
    respond(response);
}

void Service::apiPreflight(const HttpRequest &request, const Respond &respond)
{
    HttpResponse response;
    response.status = 204;
    response.addHeader("Access-Control-Allow-Origin", "*");
    response.addHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    // Only header names go back, never values: any the browser asks about is allowed.
    QByteArray headers = request.header("access-control-request-headers");
    // Only letters, digits, "-", "," and spaces are kept, e.g. "Content-Type, X-Id\r\n" becomes
    // "Content-Type, X-Id"; the result is capped at 512 bytes, and an empty one falls back to
    // Content-Type.
    headers.removeIf([](char c) { return !(QChar::isLetterOrNumber(uchar(c)) || c == '-' || c == ',' || c == ' '); });
    response.addHeader("Access-Control-Allow-Headers", headers.isEmpty() ? QByteArray("Content-Type") : headers.left(512));
    // Lets the browser reuse this preflight answer for a day.
    response.addHeader("Access-Control-Max-Age", "86400");
    respond(response);
}

QList<JsonApi::Language> Service::languageList() const
{
    // Every catalogue language that translates into another, with the languages it reaches.
    const QList<std::pair<QString, QString>> pairs = m_engine->supportedPairs();
    const QStringList codes = LanguageCodes::catalogueCodes();
    QList<JsonApi::Language> languages;
    // Sources follow the catalogue order and must be catalogue codes; targets come straight from
    // the engine's pairs in their order. Example: pairs (en,es) and (en,ca) give en the targets es
    // and ca, and a code with no targets is left out.
    for (const QString &from : codes) {
        JsonApi::Language language{from, LanguageCodes::englishName(from), {}};
        // An empty pair list stands for an engine that accepts any pair, so each code reaches
        // every other catalogue code.
        if (pairs.isEmpty()) {
            language.targets = codes; // an engine that accepts any pair
            language.targets.removeAll(from);
        } else {
            for (const auto &[source, target] : pairs) {
                if (source == from)
                    language.targets.append(target);
            }
        }
        if (!language.targets.isEmpty())
            languages.append(language);
    }
    return languages;
}

void Service::apiLanguages(const HttpRequest &, const Respond &respond)
{
    respond(apiResponse(200, JsonApi::languages(languageList())));
}

void Service::apiSettings(const HttpRequest &, const Respond &respond)
{
    respond(apiResponse(200, JsonApi::frontendSettings(languageList())));
}

void Service::apiDetect(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(apiError(403, Answers::abuseDetails(m_baseUrl + u"/errors"_s)));
        return;
    }
    // The body is read according to its content type; a failure arrives as an Error carrying its
    // own status and message.
    const auto read = JsonApi::readDetectRequest(request.header("content-type"), request.body);
    if (const JsonApi::Error *error = std::get_if<JsonApi::Error>(&read)) {
        respond(apiError(error->status, error->message));
        return;
    }
    const Detection detection = detectLanguage(std::get<JsonApi::DetectRequest>(read).text);
    QList<JsonApi::DetectedLanguage> found;
    // No detected language gives an empty list, still answered 200.
    if (!detection.language.isEmpty())
        found.append({detection.language, detection.confidence});
    respond(apiResponse(200, JsonApi::detections(found)));
}

void Service::apiTranslate(const HttpRequest &request, const Respond &respond)
{
    if (m_faults.abuse) {
        respond(apiError(403, Answers::abuseDetails(m_baseUrl + u"/errors"_s)));
        return;
    }
    const auto read = JsonApi::readTranslateRequest(request.header("content-type"), request.body);
    if (const JsonApi::Error *error = std::get_if<JsonApi::Error>(&read)) {
        respond(apiError(error->status, error->message));
        return;
    }
    const JsonApi::TranslateRequest &asked = std::get<JsonApi::TranslateRequest>(read);

    // The units to translate: each text whole, or for HTML each text between tags; a text's
    // own "|" is an ordinary character here.
    QList<HtmlDocument> documents;
    QStringList units;
    QList<qsizetype> unitCounts;
    // For HTML each text is parsed and its pieces between tags become units, and unitCounts
    // records how many each text gave so the results can be split back. Example: texts giving two
    // pieces and one piece produce three units and counts [2, 1].
    for (const QString &text : asked.texts) {
        if (asked.html) {
            documents.append(HtmlDocument(text));
            const QStringList texts = documents.last().texts();
            units += texts;
            unitCounts.append(texts.size());
        } else {
            units.append(text);
            unitCounts.append(1);
        }
    }

    // The target is checked before the source, so with both unsupported only the target is named.
    const QString to = JsonApi::catalogueCode(asked.target);
    if (to.isEmpty()) {
        respond(apiError(400, u"%1 is not supported"_s.arg(asked.target)));
        return;
    }
    QString from;
    std::optional<JsonApi::DetectedLanguage> detected;
    // "auto" in any case means detect over all units joined by newlines; only an empty result is
    // refused, reliability is not checked.
    if (asked.source.compare(u"auto"_s, Qt::CaseInsensitive) == 0) {
        const Detection detection = detectLanguage(units.join(u'\n'));
        if (detection.language.isEmpty()) {
            respond(apiError(400, u"The language of the text could not be detected"_s));
            return;
        }
        from = detection.language;
        detected = JsonApi::DetectedLanguage{detection.language, detection.confidence};
    } else {
        from = JsonApi::catalogueCode(asked.source);
        if (from.isEmpty()) {
            respond(apiError(400, u"%1 is not supported"_s.arg(asked.source)));
            return;
        }
    }
    // The message names both languages by API code and by English name.
    if (!m_engine->supports(from, to)) {
        respond(apiError(400, u"%1 (%2) cannot be translated to %3 (%4)"_s.arg(
                                  JsonApi::apiCode(from), languageName(from), JsonApi::apiCode(to), languageName(to))));
        return;
    }

    // Units go to the engine as separate rows, so a "|" inside a text is translated as ordinary
    // text.
    TranslationJob *job = m_engine->translate(from, to, units);
    connect(job, &TranslationJob::finished, this,
            [respond, asked, documents, unitCounts, detected](TranslationJob *finished) mutable {
                if (finished->error() != TranslationJob::NoError) {
                    respond(apiError(finished->error() == TranslationJob::UnsupportedPairError ? 400 : 500,
                                     u"Cannot translate text: "_s + finished->errorText()));
                    return;
                }
                const QStringList results = finished->results();
                QStringList texts;
                // at walks the results: with counts [2, 1], text 0 takes results 0 and 1 and text
                // 1 takes result 2. mid clips when fewer results come back, and value(0) then
                // gives an empty string.
                qsizetype at = 0;
                for (qsizetype i = 0; i < asked.texts.size(); ++i) {
                    const QStringList mine = results.mid(at, unitCounts.at(i));
                    at += unitCounts.at(i);
                    if (asked.html) {
                        documents[i].setTexts(mine);
                        texts.append(documents.at(i).toHtml());
                    } else {
                        texts.append(mine.value(0));
                    }
                }
                // isList chooses the shape of the answer; the detection is passed only when the
                // source was "auto".
                respond(apiResponse(200, JsonApi::translated(texts, asked.isList, detected ? &*detected : nullptr)));
            });
}

} // namespace ParlonService
