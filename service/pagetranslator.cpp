// SPDX-License-Identifier: MIT
#include "pagetranslator.h"

#include "answers/answers.h"
#include "answers/htmldocument.h"
#include "engines/languagecodes.h"
#include "engines/languagedetector.h"
#include "engines/translationengine.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == u"http" || url.scheme() == u"https");
}

// Falls back to the code itself when LanguageCodes has no English name for it.
QString languageName(const QString &code)
{
    const QString name = LanguageCodes::englishName(code);
    return name.isEmpty() ? code : name;
}

} // namespace

PageTranslation::PageTranslation(QNetworkAccessManager *network, TranslationEngine *engine,
                                 const LanguageDetector *detector, const QUrl &url, const QString &from,
                                 const QString &to, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_engine(engine)
    , m_detector(detector)
    , m_url(url)
    , m_from(from)
    , m_to(to)
{
}

// Checks the address, and the pair when the source is known, before any fetch. finish() emits
// later from the event loop, so a failure here still reaches the caller, which connects to
// finished after translate() returns.
void PageTranslation::start()
{
    if (!isWebAddress(m_url)) {
        finish(InvalidAddressError, u"only http and https addresses can be translated"_s);
        return;
    }
    if (!m_from.isEmpty() && !m_engine->supports(m_from, m_to)) {
        finish(UnsupportedPairError, u"there is no translation from %1 to %2"_s.arg(languageName(m_from), languageName(m_to)));
        return;
    }
    QNetworkRequest request(m_url);
    // With this policy each redirect waits for redirectAllowed(), which the lambda below emits
    // only for web addresses, and at most 10 redirects are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Ends the transfer if no data moves for FetchTimeoutMs, 20000 ms.
    request.setTransferTimeout(PageTranslator::FetchTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"parlon-service"_s);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.1");
    m_reply = m_network->get(request);
    // An aborted redirect ends the reply with an error, and onFetched reports that error as
    // FetchFailedError.
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &target) {
        // Redirects are followed only to other web addresses.
        if (isWebAddress(target))
            Q_EMIT m_reply->redirectAllowed();
        else
            m_reply->abort();
    });
    // Counts the bytes actually received, whatever Content-Length claimed. More than 5,242,880
    // bytes aborts the fetch, and the message says 5 MB (5,242,880 / 1024 / 1024).
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > PageTranslator::MaxPageBytes) {
            m_reply->abort();
            finish(FetchFailedError, u"the page is larger than %1 MB"_s.arg(PageTranslator::MaxPageBytes / 1024 / 1024));
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &PageTranslation::onFetched);
}

void PageTranslation::onFetched()
{
    QNetworkReply *reply = m_reply;
    // The reply is deleted later in every case, including when the job has already finished.
    reply->deleteLater();
    if (m_done)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        finish(FetchFailedError, reply->errorString());
        return;
    }
    // Lowercased and split by hand: 'Text/HTML; Charset="ISO-8859-1"' gives the type "text/html"
    // and the charset iso-8859-1, with the quotes removed.
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    const QByteArray mimeType = contentType.split(';').first().trimmed();
    QByteArray charset;
    const qsizetype at = contentType.indexOf("charset=");
    if (at >= 0)
        charset = contentType.mid(at + 8).split(';').first().trimmed().replace('"', "");
    // Accepts a missing type, any text/ type and any type containing html or xml, such as
    // application/xhtml+xml; image/png is refused.
    if (!mimeType.isEmpty() && !mimeType.startsWith("text/") && !mimeType.contains("html") && !mimeType.contains("xml")) {
        finish(NotAPageError, u"the address holds %1, not a web page"_s.arg(QString::fromLatin1(mimeType)));
        return;
    }
    m_plainText = mimeType == "text/plain";
    m_html = HtmlDocument::decode(reply->readAll(), charset);
    // Plain text is treated as a single text; HTML is split into the texts that HtmlDocument
    // extracts.
    const QStringList texts = m_plainText ? QStringList{m_html} : HtmlDocument(m_html).texts();
    if (m_from.isEmpty()) {
        // Detection looks at the first 20000 characters of the texts joined by newlines.
        const Detection detection = m_detector->detect(texts.join(u'\n').left(20000));
        if (detection.language.isEmpty()) {
            finish(UndetectedLanguageError, u"the language of the page could not be detected"_s);
            return;
        }
        // The detected language is kept, so sourceLanguage() reports it and the banner names it.
        m_from = detection.language;
        if (!m_engine->supports(m_from, m_to)) {
            finish(UnsupportedPairError, u"the page seems to be in %1, and there is no translation from %1 to %2"_s.arg(
                                             languageName(m_from), languageName(m_to)));
            return;
        }
    }
    // A page with no text still gets a page built, without a translation job, through the null-job
    // branch of onTranslated.
    if (texts.isEmpty()) {
        onTranslated(nullptr);
        return;
    }
    TranslationJob *job = m_engine->translate(m_from, m_to, texts);
    connect(job, &TranslationJob::finished, this, &PageTranslation::onTranslated);
}

// job is null only when there was nothing to translate; the fetched content is then used as it is.
void PageTranslation::onTranslated(TranslationJob *job)
{
    if (job && job->error() != TranslationJob::NoError) {
        finish(TranslationFailedError, job->errorText());
        return;
    }
    const QString original = m_url.toString(QUrl::FullyEncoded);
    // The page is emitted as UTF-8, so the charset is declared as such. The base element makes
    // relative links and images resolve against the original address; a quote in it becomes &quot;
    // so the attribute cannot be closed early.
    const QString head = u"<meta charset=\"utf-8\"><base href=\""_s + HtmlDocument::escapeText(original).replace(u'"', u"&quot;"_s)
        + u"\">"_s;
    // "all: initial" keeps the page's own style rules from changing the banner.
    const QString banner =
        u"<div style=\"all: initial; display: block; font: 14px sans-serif; background: #ffd; color: #000; "
        "border-bottom: 1px solid #cc9; padding: 6px 10px;\">Translated from %1 to %2 by "
        "parlon-service. Original page: <a href=\"%3\" style=\"color: #036\">%4</a></div>"_s
            .arg(Answers::escapeHtml(languageName(m_from)), Answers::escapeHtml(languageName(m_to)),
                 Answers::escapeHtml(original), Answers::escapeHtml(original));
    if (m_plainText) {
        // Plain text was sent as one text, so its translation is result 0; value(0) gives an empty
        // string if there are no results.
        const QString text = job ? job->results().value(0) : m_html;
        m_page = (u"<!DOCTYPE html>\n<html><head>"_s + head + u"<title></title></head><body>"_s + banner
                  + u"<pre style=\"white-space: pre-wrap\">"_s + HtmlDocument::escapeText(text) + u"</pre></body></html>\n"_s)
                     .toUtf8();
    } else {
        HtmlDocument document(m_html);
        // The translated texts are put back in the order texts() returned them.
        if (job)
            document.setTexts(job->results());
        m_page = document.toHtml(head, banner).toUtf8();
    }
    finish(NoError, QString());
}

// Only the first call counts; later calls, such as from a reply that ends after the size limit,
// are ignored. The signal is queued, and the job deletes itself after emitting, so a receiver must
// not keep the pointer.
void PageTranslation::finish(Error error, const QString &errorText)
{
    if (m_done)
        return;
    m_done = true;
    m_error = error;
    m_errorText = errorText;
    // With this as the context, the lambda is dropped if the job is destroyed before the event
    // loop reaches it.
    QTimer::singleShot(0, this, [this] {
        Q_EMIT finished(this);
        deleteLater();
    });
}

PageTranslator::PageTranslator(QNetworkAccessManager *network, TranslationEngine *engine,
                               const LanguageDetector *detector, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_engine(engine)
    , m_detector(detector)
{
}

// The job is a child of the translator, and start() runs before the pointer is returned.
PageTranslation *PageTranslator::translate(const QUrl &url, const QString &from, const QString &to)
{
    auto *job = new PageTranslation(m_network, m_engine, m_detector, url, from, to, this);
    job->start();
    return job;
}

} // namespace ParlonService
