// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// How the text of a translation job becomes service requests: which rows are sent, how the
// sent rows are marked and cut into tokens, how the tokens are packed into request addresses
// no longer than the component's MaxURI, and how the translated rows are put back in place.
// Pure work on texts: no component state, no network. Every routine is linear in the size of
// the text, so jobs of many megabytes cost no more per character than short ones.
namespace Parlon::Translation {

// Appends the URL query form of a text to out (the component's EncodeUniURL: UTF-8 bytes as
// %XX, "+" for a space). Request building relies on two properties of that form: it goes
// character by character, so texts can be encoded apart and joined, and "+" stands for a
// space and for nothing else (a "+" of the text is escaped).
using UrlEncoder = std::function<void(QStringView text, QString &out)>;
// Asked before each row and each token; true means the job is cancelled and the work stops.
using CancelPoll = std::function<bool()>;

// The character that marks the start of every sent row after the first in the joined text.
inline constexpr char16_t RowMarker = u'|';

// Whether a row of a job's text is sent to the service. Blank rows, subtitle sequence numbers
// (rows that read as a number) and subtitle time codes (" --> " starting at the 13th
// character) stay behind. An empty row is turned into a single space in place.
bool isTranslatableRow(QString &row);
// The same test on a row that is left as it is.
bool isTranslatableRow(QStringView row);

// The rows of a job's text (split at every CR LF; a lone CR or LF stays inside its row) and
// which of them are sent. Rows refer into the text, which the selection keeps.
class RowSelection
{
public:
    struct Row
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool sent = false;
    };

    // Walks the rows in order, asking poll before each; false when it cancelled.
    bool select(const QString &text, const CancelPoll &poll = {});

    const QString &text() const { return m_text; }
    const QList<Row> &rows() const { return m_rows; }
    qsizetype rowCount() const { return m_rows.size(); }
    qsizetype sentRowCount() const { return m_sentRows; }
    // A row as it stands in the job's result when it is not sent: an empty row as a space.
    QStringView unsentText(qsizetype index) const;
    QStringView rowText(qsizetype index) const;

private:
    QString m_text;
    QList<Row> m_rows;
    qsizetype m_sentRows = 0;
};

// The requests of a job: one address per chunk, each the base address followed by the chunk's
// pieces (an encoded token and "+"), and the figures reported while the job runs.
struct RequestPlan
{
    // In UTF-8: the encoded text is ASCII, so each address takes one byte per character, half
    // of what a job of many megabytes would hold as text until its requests are sent.
    QList<QByteArray> addresses;
    QList<qint64> chunkCharacters; // characters of the tokens credited to each chunk
    qint64 words = 0;              // tokens other than a lone row marker, empty ones included
    qint64 characters = 0;         // the length of those tokens
};

// Cuts the sent rows into tokens (the rows joined with " |" and split at every single space,
// each "|" of the text itself sent as "&#124;" so that only row markers travel as "|")
// and packs them into chunks whose address (base + chunk) is at most maxUri characters; a
// piece that does not fit even into an empty chunk is sent alone. poll is asked before each
// token. Returns false when it cancelled (plan then holds what was built so far).
bool buildRequests(const RowSelection &rows, const QString &baseAddress, int maxUri,
                   const UrlEncoder &encode, RequestPlan &plan, const CancelPoll &poll = {});

// The base address of a translate request of the translation service (AJAX mode): version,
// key and user address only when set, then the language pair and the "q" key.
QString translateBaseAddress(const QString &serviceBase, const QString &version, const QString &key,
                             const QString &userIp, const QString &fromCode, const QString &toCode);
// The base address of a request of the translation page (page mode).
QString pageBaseAddress(const QString &serviceBase, const QString &fromCode, const QString &toCode);
// The address of the page-translation service for a web page, opened in the browser.
QString pageTranslationAddress(const QString &serviceBase, const QString &toCode, const QString &fromCode,
                               const QString &pageAddress);

// The translated text of a job: the rows in their order, each sent row replaced by its
// translated segment (the chunks' translations joined and cut at every row marker, trimmed
// of whitespace, the text's own "|" given back) between the row's own leading and trailing
// whitespace, every other row unchanged. When the segments run out, that row and all after it
// are left empty and segmentsMissing is set; segments beyond the last sent row set
// segmentsLeftOver. Either way the rows no longer match their segments and the job has failed.
// Escapes and entities are replaced afterwards.
struct Reassembly
{
    QString text;
    qsizetype translatedRows = 0; // rows that received a segment
    bool segmentsMissing = false;
    bool segmentsLeftOver = false;

    bool mismatched() const { return segmentsMissing || segmentsLeftOver; }
};
// A chunk's translation as a job holds it until reassembly: one byte per character when every
// character fits in one (most texts in Latin scripts), else as it came. A job of many
// megabytes holds all its translations at once beside its text and result.
class HeldText
{
public:
    HeldText() = default;
    explicit HeldText(QString text) : m_wide(std::move(text)) {}
    static HeldText compact(QString text);

    qsizetype size() const;
    // The text, leaving this empty.
    QString take();

private:
    QByteArray m_narrow;
    QString m_wide; // null when the text is held narrow
};

// The chunks are released as they are read: a caller that moves them in does not hold them
// twice beside the result.
Reassembly reassemble(const RowSelection &rows, QList<HeldText> chunkTranslations);
Reassembly reassemble(const RowSelection &rows, QStringList chunkTranslations);

// The sample of a text that language detection sends: its sent rows, each followed by a
// space, collected until the sample is longer than 1000 characters and then cut to 900.
struct DetectionSample
{
    QString text;
    int words = 0;      // the spaces in the sample
    int characters = 0; // its other characters
};
DetectionSample detectionSample(QStringView text);
// The detect request: service base, path, version and the encoded sample, cut to maxUri. A cut
// never leaves a broken escape or a broken UTF-8 character at the end: what is sent is what
// the service receives, and the sample it decodes is the start of the text.
QString detectAddress(const QString &serviceBase, const QString &version, const QString &encodedSample,
                      int maxUri);

} // namespace Parlon::Translation
