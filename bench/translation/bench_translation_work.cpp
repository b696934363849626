// SPDX-License-Identifier: MIT
// The translation engine's own work on a job's text: row selection, tokens, chunks and request
// addresses, reading the answers, reassembly and the escape table. Measured for a text of
// 1 MB and one of 10 MB, beside a peer that only URL-encodes the same text in one go
// (QUrl::toPercentEncoding of its UTF-8 form), the least any request building must do.
//
// Prints, for each size, the best of several runs, the throughput, and the two ratios the
// engine is held to: 10 MB costs at most 11 times 1 MB, and at least 50 MB/s.

#include "translation/translation_answers.h"
#include "translation/translation_requests.h"

#include "text/encodings.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrl>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace Parlon::Translation;

namespace {

// A text like a long subtitle file or document: rows of words with some non-ASCII letters,
// blank rows, subtitle numbers and time codes.
QString makeText(qsizetype utf8Bytes)
{
    static const QStringList words = {u"the"_s, u"translation"_s, u"of"_s, u"rows"_s, u"på"_s, u"för"_s,
                                      u"Ärlig"_s, u"and"_s, u"text"_s, u"\u00e9t\u00e9"_s, u"service"_s,
                                      u"a"_s, u"quick"_s, u"brown"_s, u"fox"_s, u"jumps"_s};
    QRandomGenerator random(20240501);
    QString text;
    qsizetype bytes = 0;
    int block = 1;
    while (bytes < utf8Bytes) {
        QString row;
        switch (random.bounded(10)) {
        case 0:
            row = QString::number(block++);
            break;
        case 1:
            row = u"00:00:01,000 --> 00:00:04,000"_s;
            break;
        case 2:
            break; // blank row
        default:
            for (int i = random.bounded(4, 14); i > 0; --i) {
                if (!row.isEmpty())
                    row += u' ';
                row += words.at(random.bounded(words.size()));
            }
        }
        text += row;
        text += u"\r\n"_s;
        bytes += row.toUtf8().size() + 2;
    }
    return text;
}

struct Prepared
{
    QStringList answers; // one JSON answer per chunk, as an echoing service gives them
};

// The answers of an echoing service: each chunk's tokens back, in the service's JSON shape.
Prepared prepareAnswers(const RowSelection &rows, const RequestPlan &plan, const QString &base)
{
    Prepared prepared;
    for (const QByteArray &address : plan.addresses) {
        QString chunk = QString::fromUtf8(address).mid(base.size());
        chunk.replace(u'+', u' ');
        const QString decoded = QUrl::fromPercentEncoding(chunk.toUtf8());
        prepared.answers << u"{\"responseData\": {\"translatedText\":\""_s + decoded
                        + u"\"}, \"responseDetails\": null, \"responseStatus\": 200}"_s;
    }
    Q_UNUSED(rows);
    return prepared;
}

// The component's URL query encoding, called as the component calls it: once per sent row,
// on the row where it lies in the text.
void encode(QStringView text, QString &out)
{
    out += Parlon::Encodings::encodeUniUrl(QString::fromRawData(text.data(), text.size()));
}

// The processor time this thread has used, in nanoseconds: unlike the wall clock it does not
// count the time other programs of a shared machine take the processor away.
qint64 cpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct CpuTimer
{
    qint64 started = cpuNanoseconds();
    qint64 nsecsElapsed() const { return cpuNanoseconds() - started; }
};

qint64 engineWork(const QString &text, const QString &base, const Prepared &prepared, qsizetype *resultSize)
{
    const CpuTimer timer;
    RowSelection rows;
    rows.select(text, [] { return false; });
    RequestPlan plan;
    buildRequests(rows, base, 2048, encode, plan, [] { return false; });
    QStringList translations;
    translations.reserve(prepared.answers.size());
    for (const QString &answer : prepared.answers)
        translations << readField(answer, AnswerField::TranslatedText);
    const Reassembly result = reassemble(rows, translations);
    *resultSize = result.text.size();
    return timer.nsecsElapsed();
}

qint64 peerWork(const QString &text, qsizetype *resultSize)
{
    const CpuTimer timer;
    const QByteArray encoded = QUrl::toPercentEncoding(text);
    *resultSize = encoded.size();
    return timer.nsecsElapsed();
}

// The sizes of the results, kept so that no work is optimised away.
volatile qsizetype resultSizes = 0;

struct Workload
{
    QString text;
    QString base;
    Prepared prepared;
    qsizetype rows = 0;
    qsizetype requests = 0;
    double megabytes = 0;
    qint64 bestEngine = std::numeric_limits<qint64>::max();
    qint64 bestPeer = std::numeric_limits<qint64>::max();

    explicit Workload(qsizetype bytes)
        : text(makeText(bytes))
        , base(translateBaseAddress(u"http://127.0.0.1:47801"_s, u"1.0"_s, {}, {}, u"en"_s, u"es"_s))
    {
        RowSelection selection;
        selection.select(text);
        RequestPlan plan;
        buildRequests(selection, base, 2048, encode, plan);
        prepared = prepareAnswers(selection, plan, base);
        rows = selection.rowCount();
        requests = plan.addresses.size();
        megabytes = double(text.toUtf8().size()) / 1e6;
    }

    void run()
    {
        qsizetype size = 0;
        bestEngine = std::min(bestEngine, engineWork(text, base, prepared, &size));
        resultSizes = resultSizes + size;
        bestPeer = std::min(bestPeer, peerWork(text, &size));
        resultSizes = resultSizes + size;
    }

    double engineMs() const { return bestEngine / 1e6; }
    void print() const
    {
        std::printf("  %5.1f MB text: %zu rows, %zu requests; engine %8.1f ms (%6.1f MB/s), peer %8.1f ms (%6.1f MB/s)\n",
                    megabytes, size_t(rows), size_t(requests), bestEngine / 1e6, megabytes / (bestEngine / 1e9),
                    bestPeer / 1e6, megabytes / (bestPeer / 1e9));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("Translation engine's own work (rows, tokens, chunks, addresses, answers, reassembly, escapes),\n"
                "MaxURI 2048, processor time, best of 11 rounds taken in turns; peer: URL encoding of the\n"
                "whole text in one call.\n");
    // The two sizes take turns, so that both meet the same conditions of a shared machine.
    constexpr int Rounds = 11;
    Workload small(1'000'000);
    Workload large(10'000'000);
    for (int round = 0; round < Rounds; ++round) {
        small.run();
        large.run();
    }
    small.print();
    large.print();
    const double growth = (large.engineMs() / large.megabytes) / (small.engineMs() / small.megabytes) * 10.0;
    const double throughput = large.megabytes / (large.engineMs() / 1e3);
    std::printf("10 MB / 1 MB cost ratio (size-normalised to 10x): %.2f  (limit 11)  %s\n", growth,
                growth <= 11.0 ? "ok" : "TOO SLOW");
    std::printf("throughput on 10 MB: %.1f MB/s  (at least 50)  %s\n", throughput, throughput >= 50 ? "ok" : "TOO SLOW");
    std::printf("engine / peer time on 10 MB: %.2f\n", double(large.bestEngine) / double(large.bestPeer));
    return growth <= 11.0 && throughput >= 50 ? 0 : 1;
}
