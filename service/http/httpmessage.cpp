// SPDX-License-Identifier: MIT
#include "httpmessage.h"

#include "hexdigit.h"

#include <algorithm>
#include <optional>

namespace ParlonService {

// Scans the headers in arrival order and returns the first value whose name matches byte for byte.
// The names are stored lower-cased, so a mixed-case argument never matches. A missing header and a
// header sent with an empty value both give an empty array.
QByteArray HttpRequest::header(QByteArrayView lowerCaseName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

HttpResponse HttpResponse::html(int status, const QByteArray &page)
{
    HttpResponse response;
    response.status = status;
    response.contentType = QByteArrayLiteral("text/html; charset=utf-8");
    response.body = page;
    response.kind = AnswerKind::Page;
    return response;
}

HttpResponse HttpResponse::json(const QByteArray &answer)
{
    // The translate and detect answers always travel with status 200: success or failure is
    // told by the answer's own responseStatus, and the client reads the body in both cases.
    HttpResponse response;
    response.contentType = QByteArrayLiteral("text/javascript; charset=utf-8");
    response.body = answer;
    response.kind = AnswerKind::Json;
    return response;
}

// Only the statuses this service sends have their own phrase; any other number still gets a
// well-formed status line, ending in "Unknown".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 204: return QByteArrayLiteral("No Content");
    case 206: return QByteArrayLiteral("Partial Content");
    case 400: return QByteArrayLiteral("Bad Request");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 408: return QByteArrayLiteral("Request Timeout");
    case 413: return QByteArrayLiteral("Content Too Large");
    case 414: return QByteArrayLiteral("URI Too Long");
    case 415: return QByteArrayLiteral("Unsupported Media Type");
    case 416: return QByteArrayLiteral("Range Not Satisfiable");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 500: return QByteArrayLiteral("Internal Server Error");
    case 501: return QByteArrayLiteral("Not Implemented");
    case 502: return QByteArrayLiteral("Bad Gateway");
    case 503: return QByteArrayLiteral("Service Unavailable");
    case 505: return QByteArrayLiteral("HTTP Version Not Supported");
    default: return QByteArrayLiteral("Unknown");
    }
}

} // namespace ParlonService

namespace ParlonService {

namespace {

// A Content-Length value: one or more decimal digits and nothing else, not beyond what fits.
std::optional<qint64> contentLengthValue(QByteArrayView value)
{
    // Eighteen digits at most: 999,999,999,999,999,999 is below the qint64 maximum, so the loop
    // below cannot overflow. Leading zeros count toward the eighteen, so "0005" is accepted as 5.
    // An empty item, as in "5,", is refused.
    if (value.isEmpty() || value.size() > 18)
        return std::nullopt;
    qint64 length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + (c - '0');
    }
    return length;
}

} // namespace

int parseRequestHead(QByteArrayView head, qint64 maxBodyBytes, HttpRequest *request, qint64 *bodyLength,
                     bool *chunked)
{
    *bodyLength = 0;
    // The head ends with its blank line, so the split leaves trailing empty lines, which the
    // header loop skips. Any CR left before each LF is removed by trimmed().
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    const QByteArray requestLine = lines.first().trimmed();
    // Exactly one space between the parts: a doubled space gives an empty element and four parts,
    // so the request gets 400.
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return 400;
    request->method = parts.at(0);
    request->target = parts.at(1);
    const QByteArray &version = parts.at(2);
    // The version is compared exactly and is case-sensitive. "HTTP/2.0" gets 505, while "http/1.1"
    // gets 400.
    if (version == "HTTP/1.1")
        request->minorVersion = 1;
    else if (version == "HTTP/1.0")
        request->minorVersion = 0;
    else
        return version.startsWith("HTTP/") ? 505 : 400;
    // Only the first '?' splits the target. For example, "/t?q=a?b" gives path "/t" and query
    // "q=a?b".
    const qsizetype question = request->target.indexOf('?');
    request->path = question < 0 ? request->target : request->target.left(question);
    request->query = question < 0 ? QByteArray() : request->target.mid(question + 1);

    int hosts = 0;
    std::optional<qint64> length;
    QList<QByteArray> codings; // of every Transfer-Encoding header, in order
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Leading blanks are trimmed as well. A folded continuation line therefore has to carry
        // its own colon, or the head is refused.
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return 400;
        const QByteArray name = line.left(colon).toLower();
        // Leading whitespace is already gone after the trim above, so this catches only blanks
        // between the name and the colon.
        if (name != name.trimmed())
            return 400; // whitespace before the colon (RFC 9112, section 5.1)
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "host") {
            ++hosts;
        } else if (name == "content-length") {
            // A list ("5, 5") is one header sent several times; every value must agree.
            for (const QByteArray &item : value.split(',')) {
                const std::optional<qint64> itemLength = contentLengthValue(item.trimmed());
                if (!itemLength || (length && *length != *itemLength))
                    return 400;
                length = itemLength;
            }
        } else if (name == "transfer-encoding") {
            for (const QByteArray &item : value.split(','))
                codings.append(item.trimmed().toLower());
        }
        // Every header is kept, Host and the framing headers included, in arrival order.
        request->headers.append({name, value});
    }
    // HTTP/1.0 may omit Host, but it still may not send two.
    if (request->minorVersion == 1 && hosts != 1)
        return 400;
    if (hosts > 1)
        return 400;
    // For example, "gzip, chunked" ends in chunked and passes the 400 check, then gets 501 because
    // it has two codings. On success bodyLength stays 0 and maxBodyBytes is not checked here: the
    // chunk decoder enforces the limit as the chunks arrive.
    if (!codings.isEmpty()) {
        // With chunked last, the body's end is known whatever else was applied; without it, or
        // beside a Content-Length, the body could be read in more than one way.
        if (length || request->minorVersion == 0 || codings.last() != "chunked")
            return 400;
        if (codings.size() > 1 || !chunked)
            return 501;
        *chunked = true;
        return 0;
    }
    if (length) {
        // A body of exactly maxBodyBytes is accepted.
        if (*length > maxBodyBytes)
            return 413;
        *bodyLength = *length;
    }
    return 0;
}

namespace {
constexpr qsizetype MaxChunkLine = 4096;     // a size with its extensions
constexpr qint64 MaxTrailerBytes = 16 * 1024; // every trailer field together

// Tab is allowed. Bytes from 0x80 up are not controls here, because the test is made on the
// unsigned value.
bool isControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}
} // namespace

ChunkedBodyDecoder::Status ChunkedBodyDecoder::feed(QByteArray &input, QByteArray &body)
{
    // A failure is sticky: once one is recorded, every later call returns it again without
    // touching input.
    if (m_failure != Status::NeedMore)
        return m_failure;
    // at counts the bytes consumed in this call. stop() removes just that prefix, so a
    // half-arrived line stays in input and is read again whole on the next call.
    qsizetype at = 0;
    auto stop = [&](Status status) {
        input.remove(0, at);
        if (status == Status::Malformed || status == Status::TooLarge)
            m_failure = status;
        return status;
    };
    // The next line from at, without its CR LF; nothing when it has not fully arrived (or is
    // malformed, which sets bad).
    auto nextLine = [&](qsizetype limit, bool *bad) -> std::optional<QByteArrayView> {
        const qsizetype lf = input.indexOf('\n', at);
        if (lf < 0) {
            *bad = input.size() - at > limit;
            return std::nullopt;
        }
        if (lf == at || input.at(lf - 1) != '\r' || lf - at > limit) {
            *bad = true; // a bare LF, or a line beyond the limit
            return std::nullopt;
        }
        const QByteArrayView line(input.constData() + at, lf - 1 - at);
        at = lf + 1;
        return line;
    };

    for (;;) {
        switch (m_state) {
        case State::Size: {
            bool bad = false;
            const std::optional<QByteArrayView> line = nextLine(MaxChunkLine, &bad);
            if (!line)
                return stop(bad ? Status::Malformed : Status::NeedMore);
            // Trailing blanks are stripped only when an extension follows. "1A ;x" gives the size
            // 0x1A, but "1A " without a semicolon fails on its blank.
            const qsizetype semicolon = line->indexOf(';');
            QByteArrayView digits = semicolon < 0 ? *line : line->first(semicolon);
            if (semicolon >= 0) {
                // Extensions may follow the size after optional blanks; none is understood.
                while (!digits.isEmpty() && (digits.back() == ' ' || digits.back() == '\t'))
                    digits.chop(1);
                if (std::any_of(line->begin() + semicolon, line->end(), isControl))
                    return stop(Status::Malformed);
            }
            if (digits.isEmpty())
                return stop(Status::Malformed);
            qint64 size = 0;
            for (const char c : digits) {
                const int value = hexDigitValue(c);
                if (value < 0)
                    return stop(Status::Malformed); // signs, blanks, "0x", anything but a digit
                // This checks the budget R = max - total before each shift. With R = 1000, the
                // bound is 1000/16 + 1 = 63: a size of 64 stops at once, and 63 can reach at most
                // 63*16+15 = 1023, which the check after the loop catches. Leading zeros keep size
                // at 0 and are never refused.
                if (size > (m_maxBodyBytes - m_total) / 16 + 1)
                    return stop(Status::TooLarge); // and never overflows
                size = size * 16 + value;
            }
            if (size > m_maxBodyBytes - m_total)
                return stop(Status::TooLarge);
            m_chunkRemaining = size;
            // A zero size is the last chunk. It is followed directly by the trailer section, with
            // no chunk-ending CR LF to read first.
            m_state = size == 0 ? State::Trailer : State::Data;
            break;
        }
        case State::Data: {
            // Takes whatever has arrived, possibly nothing, and waits for the rest of the chunk.
            const qint64 take = qMin<qint64>(m_chunkRemaining, input.size() - at);
            body.append(input.constData() + at, take);
            at += take;
            m_total += take;
            m_chunkRemaining -= take;
            if (m_chunkRemaining > 0)
                return stop(Status::NeedMore);
            m_state = State::DataEnd;
            break;
        }
        case State::DataEnd:
            // Both bytes must be present before judging, so a CR arriving alone is not mistaken
            // for malformed framing.
            if (input.size() - at < 2)
                return stop(Status::NeedMore);
            if (input.at(at) != '\r' || input.at(at + 1) != '\n')
                return stop(Status::Malformed); // more data than the size said
            at += 2;
            m_state = State::Size;
            break;
        case State::Trailer: {
            bool bad = false;
            const std::optional<QByteArrayView> line = nextLine(MaxTrailerBytes, &bad);
            if (!line)
                return stop(bad ? Status::Malformed : Status::NeedMore);
            // The count adds up every trailer line together with its CR LF, the closing empty line
            // included, across calls.
            m_trailerBytes += line->size() + 2;
            if (m_trailerBytes > MaxTrailerBytes)
                return stop(Status::Malformed);
            // The empty line ends the body. stop() removes only what was consumed, so a pipelined
            // request after it stays in input.
            if (line->isEmpty()) {
                m_state = State::Done;
                return stop(Status::Done);
            }
            const qsizetype colon = line->indexOf(':');
            // A trailer field needs a name before its colon, may not start with whitespace (a
            // folded line) and may hold no control byte; it is otherwise discarded.
            if (colon <= 0 || line->front() == ' ' || line->front() == '\t'
                || std::any_of(line->begin(), line->end(), isControl))
                return stop(Status::Malformed);
            break;
        }
        case State::Done:
            // Feeding after completion consumes nothing.
            return stop(Status::Done);
        }
    }
}

QByteArray targetForLog(const QByteArray &target, const QList<QByteArray> &textKeys, qsizetype maxLength)
{
    QByteArray out;
    const qsizetype question = target.indexOf('?');
    if (question < 0 || textKeys.isEmpty()) {
        out = target;
    } else {
        out = target.left(question + 1);
        // For example, "/t?q=hello&sl=en" with the text key "q" gives "/t?q=<5 bytes>&sl=en". The
        // count is of the still-encoded bytes, and an item without '=' is copied unchanged even
        // when its key is listed.
        const QList<QByteArray> items = target.mid(question + 1).split('&');
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += '&';
            const QByteArray &item = items.at(i);
            const qsizetype equals = item.indexOf('=');
            const QByteArray key = equals < 0 ? item : item.left(equals);
            if (equals >= 0 && textKeys.contains(key))
                out += key + "=<" + QByteArray::number(item.size() - equals - 1) + " bytes>";
            else
                out += item;
        }
    }
    // For example, with maxLength 10 the target keeps 7 bytes and gains "...". When maxLength is
    // below 3, the result is "..." alone.
    if (out.size() > maxLength) {
        out.truncate(qMax<qsizetype>(0, maxLength - 3));
        out += "...";
    }
    return out;
}

} // namespace ParlonService
