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

} // namespace ParlonService
