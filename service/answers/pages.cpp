// SPDX-License-Identifier: MIT
#include "pages.h"

#include "../engines/languagecodes.h"
#include "answers.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace ParlonService::Pages {

namespace {

QString frame(const QString &title, const QString &body)
{
    return u"<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>"_s + Answers::escapeHtml(title)
        + u"</title>\n<style>\n"
          "body { font-family: sans-serif; margin: 2em auto; max-width: 50em; padding: 0 1em; line-height: 1.45; }\n"
          "code { background: #eee; padding: 0 0.2em; }\n"
          "table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: 0.2em 0.6em; text-align: left; }\n"
          "</style></head>\n<body>\n"_s
        + body + u"\n<p><small><a href=\"/\">parlon-service</a> &middot; <a href=\"/terms\">Terms of use</a> &middot; "
                 "<a href=\"/errors\">Errors</a></small></p>\n</body></html>\n"_s;
}

QString name(const QString &code)
{
    const QString english = LanguageCodes::englishName(code);
    return english.isEmpty() ? code : english + u" ("_s + code + u')';
}

} // namespace

QByteArray home(const HomeContent &content)
{
    QString body = u"<h1>parlon-service</h1>\n"
                   "<p>The local translation service: it answers the translation, detection, text-page, "
                   "page-translation and speech requests of Parlon on this computer, without the Internet.</p>\n"_s;
    body += u"<p>Translation engine: <b>"_s + Answers::escapeHtml(content.engineName) + u"</b>. Faults in force: "_s
        + Answers::escapeHtml(content.faults) + u".</p>\n"_s;

    body += u"<h2>Languages</h2>\n"_s;
    if (content.pairs.isEmpty()) {
        body += u"<p>Any pair of languages is accepted.</p>\n"_s;
    } else {
        QMap<QString, QStringList> targets;
        for (const auto &[from, to] : content.pairs)
            targets[name(from)].append(name(to));
        body += u"<table><tr><th>From</th><th>To</th></tr>\n"_s;
        for (auto it = targets.cbegin(); it != targets.cend(); ++it)
            body += u"<tr><td>"_s + Answers::escapeHtml(it.key()) + u"</td><td>"_s
                + Answers::escapeHtml(it.value().join(u", "_s)) + u"</td></tr>\n"_s;
        body += u"</table>\n<p>Installed pairs (languages without a direct pair are translated through others): "_s
            + Answers::escapeHtml(content.engineModes.join(u", "_s)) + u".</p>\n"_s;
    }

    body += u"<h2>Requests</h2>\n<ul>\n"
            "<li><a href=\"/ajax/services/language/translate?v=1.0&amp;langpair=en%7Ces&amp;q=Hello+world+%7CGood+day+\">"
            "<code>/ajax/services/language/translate?v=1.0&amp;langpair=en%7Ces&amp;q=...</code></a> &ndash; translation (JSON)</li>\n"
            "<li><a href=\"/ajax/services/language/detect?v=1.0&amp;q=Hej+p%C3%A5+dig%2C+hur+m%C3%A5r+du%3F\">"
            "<code>/ajax/services/language/detect?v=1.0&amp;q=...</code></a> &ndash; language detection (JSON)</li>\n"
            "<li><a href=\"/translate_t?sl=en&amp;tl=es&amp;text=Good+morning\"><code>/translate_t?sl=&amp;tl=&amp;text=</code></a>"
            " &ndash; the text-translation page</li>\n"
            "<li><code>/translate?hl=&amp;sl=&amp;u=</code> &ndash; a web page, translated</li>\n"
            "<li><a href=\"/translate_tts?tl=en&amp;q=Hello+world\"><code>/translate_tts?tl=&amp;q=</code></a> &ndash; "
            "text to speech (MP3)</li>\n</ul>\n"
            "<h2>Sample files</h2>\n<ul>\n"
            "<li><a href=\"/samples/picture.jpg\">picture.jpg</a> (46 KB)</li>\n"
            "<li><a href=\"/samples/archive.zip\">archive.zip</a> (528 KB)</li>\n"
            "<li><a href=\"/samples/setup.exe\">setup.exe</a> (1 MB)</li>\n"
            "<li><a href=\"/samples/service-pack.exe\">service-pack.exe</a> (316 MB)</li>\n</ul>\n"_s;
    return frame(u"parlon-service"_s, body).toUtf8();
}

QByteArray terms()
{
    const QString body = u"<h1>Terms of use</h1>\n"
        "<p>This translation service runs on your own computer. By using it you accept these terms:</p>\n<ol>\n"
        "<li>The texts, addresses and speech you send are handled on this computer only. Nothing is stored, "
        "and nothing is sent anywhere, except that a web page you ask to translate is fetched from its own "
        "address.</li>\n"
        "<li>Translations are made by machine and can be wrong. Check them before you rely on them.</li>\n"
        "<li>The service listens only to programs on this computer.</li>\n"
        "<li>The service may refuse requests that look like abuse; such answers carry the details "
        "<code>Suspected Terms of Service Abuse</code> (see <a href=\"/errors\">Errors</a>).</li>\n"
        "</ol>\n"_s;
    return frame(u"Terms of use - parlon-service"_s, body).toUtf8();
}

QByteArray errors()
{
    const QString body = u"<h1>Errors</h1>\n"
        "<p>Translation and detection answers always arrive with HTTP status 200. Whether they succeeded is "
        "told by <code>responseStatus</code>, and a failure is explained by <code>responseDetails</code>:</p>\n"
        "<table><tr><th>responseStatus</th><th>responseDetails</th><th>Meaning</th></tr>\n"
        "<tr><td>200</td><td><code>null</code></td><td>Success: <code>responseData</code> holds the result.</td></tr>\n"
        "<tr><td>400</td><td><code>invalid translation language pair</code></td><td>There is no translation between "
        "the two languages of <code>langpair</code> (see the list on the <a href=\"/\">home page</a>), or a code is "
        "missing.</td></tr>\n"
        "<tr><td>400</td><td><code>could not reliably detect source language</code></td><td>No source language was "
        "given, and the text's language could not be told with confidence. Give the source language.</td></tr>\n"
        "<tr><td>400</td><td><code>invalid text</code></td><td>The request has no text.</td></tr>\n"
        "<tr><td>403</td><td><code>Suspected Terms of Service Abuse. Please see ...</code></td><td>The service refuses "
        "requests for now (the local service does so only when started with the <code>abuse</code> fault, for "
        "tests).</td></tr>\n"
        "<tr><td>500</td><td>a description of the failure</td><td>The translation engine failed; it is restarted "
        "for the next request.</td></tr>\n"
        "</table>\n"
        "<p>The text-translation page, page translation and text to speech answer with ordinary HTTP statuses: "
        "400 for a request that cannot be served (for example an unknown voice), 403 when refusing, 502 when a web "
        "page cannot be fetched.</p>\n"_s;
    return frame(u"Errors - parlon-service"_s, body).toUtf8();
}

QByteArray message(const QString &title, const QString &text)
{
    return frame(title + u" - parlon-service"_s,
                 u"<h1>"_s + Answers::escapeHtml(title) + u"</h1>\n<p>"_s + Answers::escapeHtml(text) + u"</p>"_s)
        .toUtf8();
}

} // namespace ParlonService::Pages
