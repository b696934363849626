// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <utility>

namespace ParlonService {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One parsed request head. The target is kept byte for byte as the client sent it: the request
// log and the page-translation route (whose "u" value is an unencoded address) depend on that.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;
    QByteArray path;  // target up to the first '?'
    QByteArray query; // after the first '?', still encoded
    int minorVersion = 1;
    HeaderList headers; // names in lower case, values trimmed
    QByteArray body;    // as announced by Content-Length, or decoded from chunks

    QByteArray header(QByteArrayView lowerCaseName) const;
    bool isHead() const { return method == "HEAD"; }
};

// A body produced piece by piece, so that a large file is never held whole in memory. read() is
// a pure function of its arguments, which makes ranges and restarted downloads trivial.
class BodySource
{
public:
    virtual ~BodySource() = default;
    virtual qint64 size() const = 0;
    virtual QByteArray read(qint64 offset, qint64 maxSize) const = 0;
};

// What an answer carries, so that transport faults can spoil it the way a broken network or a
// broken upstream service would spoil that kind of answer.
enum class AnswerKind {
    Page,     // an HTML page meant for a browser
    Json,     // a translate or detect answer
    TextPage, // the text-translation page with the result markers
    Audio,    // MP3
    Binary,   // a sample file
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    HeaderList headers; // besides Content-Type, Content-Length, Connection, Date and Server
    QByteArray body;
    std::shared_ptr<const BodySource> stream; // when set, the body comes from here instead
    AnswerKind kind = AnswerKind::Page;

    qint64 contentLength() const { return stream ? stream->size() : body.size(); }
    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(std::pair(name, value)); }

    static HttpResponse html(int status, const QByteArray &page);
    static HttpResponse json(const QByteArray &answer);
};

QByteArray reasonPhrase(int status);

// Reads a request head (request line and header lines, up to and including the blank line that
// ends it; bare LF line ends accepted). Returns 0 and fills the request and the announced body
// length, or whether the body comes in chunks, or the status that refuses the head:
//   400  a malformed request line or header line; an HTTP/1.1 request without exactly one Host;
//        a Content-Length that is not a plain decimal number ("+5", "0x10", "-1"), or several
//        that differ, or one beside a Transfer-Encoding (the body could then be read two ways,
//        and a second request smuggled in); a Transfer-Encoding whose last coding is not
//        chunked, or in an HTTP/1.0 request
//   413  a body longer than maxBodyBytes
//   501  a transfer coding other than chunked, or chunked when the caller cannot decode it
//        (chunked is null)
//   505  an HTTP version other than 1.0 and 1.1
int parseRequestHead(QByteArrayView head, qint64 maxBodyBytes, HttpRequest *request, qint64 *bodyLength,
                     bool *chunked = nullptr);

// Decodes a body sent in chunks (RFC 9112, section 7.1) as it arrives, strictly: sizes in
// hexadecimal digits only, every line ended by CR LF, chunk extensions and trailer fields read
// and ignored. Whatever follows the body (a pipelined request) stays in the input.
class ChunkedBodyDecoder
{
public:
    enum class Status {
        NeedMore,  // everything given was taken; the body goes on
        Done,      // the body is complete
        Malformed, // answer 400 and close: the framing cannot be trusted any more
        TooLarge,  // answer 413: the body would pass the limit
    };
    explicit ChunkedBodyDecoder(qint64 maxBodyBytes) : m_maxBodyBytes(maxBodyBytes) {}

    // Takes from the front of input what belongs to the body, appending its data to body.
    Status feed(QByteArray &input, QByteArray &body);

private:
    enum class State { Size, Data, DataEnd, Trailer, Done };
    State m_state = State::Size;
    qint64 m_maxBodyBytes;
    qint64 m_total = 0;
    qint64 m_chunkRemaining = 0;
    qint64 m_trailerBytes = 0;
    Status m_failure = Status::NeedMore; // once malformed or too large, always so
};

// The target for the request log without the texts that users send: the values of the query keys
// listed are replaced by their length ("q=<12 bytes>"); cut to maxLength bytes, with "..." at the end.
QByteArray targetForLog(const QByteArray &target, const QList<QByteArray> &textKeys, qsizetype maxLength);

} // namespace ParlonService
