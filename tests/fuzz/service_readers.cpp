// SPDX-License-Identifier: MIT
// What the local service reads from its clients and from the pages it translates: the request
// head, query strings and web pages.
#include "fuzz_targets.h"

#include "answers/htmldocument.h"
#include "answers/querystring.h"
#include "http/httpmessage.h"

#include <QByteArray>
#include <QString>

using namespace Qt::StringLiterals;
using namespace ParlonService;

namespace ParlonFuzz {

namespace {

QByteArrayView bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace

int htmlText(const std::uint8_t *data, std::size_t size)
{
    // The first line is the charset an HTTP answer named; the rest is the page's bytes.
    const QByteArrayView input = bytesOf(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray httpCharset = lineEnd < 0 ? QByteArray() : input.first(lineEnd).toByteArray();
    const QByteArray bytes = (lineEnd < 0 ? input : input.sliced(lineEnd + 1)).toByteArray();

    const QByteArray declared = HtmlDocument::declaredCharset(bytes);
    fuzzCheck(declared == declared.toLower(), "the declared charset is lower-cased");
    const QString html = HtmlDocument::decode(bytes, httpCharset);

    HtmlDocument document(html);
    fuzzCheck(document.toHtml() == html, "a page cut into pieces and put together again is unchanged");
    const QStringList texts = document.texts();
    for (const QString &text : texts)
        fuzzCheck(!text.trimmed().isEmpty(), "no listed text is whitespace only");
    QStringList replaced = texts;
    for (QString &text : replaced)
        text = u"<&>"_s + text;
    document.setTexts(replaced);
    document.toHtml(u"<base href=\"/\">"_s, u"<div>banner</div>"_s);
    HtmlDocument::escapeText(HtmlDocument::decodeEntities(html));
    return 0;
}

int urlDecoding(const std::uint8_t *data, std::size_t size)
{
    const QByteArray encoded = bytesOf(data, size).toByteArray();
    const QByteArray decoded = percentDecode(encoded);
    fuzzCheck(decoded.size() <= encoded.size(), "decoding never lengthens");
    fuzzCheck(percentDecode(encoded.toPercentEncoding()) == encoded, "decoding undoes encoding");
    const QString text = decodeQueryText(encoded);
    fuzzCheck(!text.contains(QChar(0)), "decoded query texts hold no U+0000");

    const QueryString query(encoded);
    for (const QByteArray &item : encoded.split('&')) {
        if (item.isEmpty())
            continue; // "a&&b": nothing between the separators
        const QByteArray key = percentDecode(item.left(item.indexOf('=') < 0 ? item.size() : item.indexOf('=')));
        fuzzCheck(query.contains(key), "every item's key is found");
        query.raw(key);
        query.text(key);
        fuzzCheck(query.rawToEnd(key).size() <= encoded.size(), "the rest of a query is a part of it");
    }
    return 0;
}

int requestHead(const std::uint8_t *data, std::size_t size)
{
    constexpr qint64 maxBody = 1 << 20;
    HttpRequest request;
    qint64 bodyLength = -1;
    const int status = parseRequestHead(bytesOf(data, size), maxBody, &request, &bodyLength);
    fuzzCheck(status == 0 || status == 400 || status == 413 || status == 501 || status == 505,
              "a refused head gets one of the documented statuses");
    if (status != 0)
        return 0;
    fuzzCheck(bodyLength >= 0 && bodyLength <= maxBody, "an accepted body length is within the limit");
    fuzzCheck(!request.method.isEmpty() && !request.target.isEmpty(), "an accepted head has a method and a target");
    fuzzCheck(request.minorVersion == 0 || request.minorVersion == 1, "only HTTP/1.0 and 1.1 are accepted");
    fuzzCheck(request.target.startsWith(request.path), "the path begins the target");
    for (const auto &[name, value] : std::as_const(request.headers)) {
        fuzzCheck(name == name.toLower(), "header names are lower-cased");
        fuzzCheck(value == value.trimmed(), "header values are trimmed");
    }
    targetForLog(request.target, {"q"_ba, "text"_ba}, 80);
    return 0;
}

} // namespace ParlonFuzz
