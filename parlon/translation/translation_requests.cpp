// SPDX-License-Identifier: MIT
#include "translation_requests.h"

#include "core/numbers.h"
#include "core/spaces.h"

#include "translation_answers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace Parlon::Translation {
namespace {

constexpr QStringView kRowEnd = u"\r\n";

// The position of the next CR LF at or after from, or -1.
qsizetype nextRowEnd(QStringView text, qsizetype from)
{
    for (;;) {
        const qsizetype cr = text.indexOf(u'\r', from);
        if (cr < 0 || cr + 1 == text.size())
            return -1;
        if (text.at(cr + 1) == u'\n')
            return cr;
        from = cr + 1;
    }
}

const auto kTimeCodeArrow = " --> "_L1;
// A subtitle time code reads "00:00:01,000 --> 00:00:04,000": the arrow starts at the 13th character.
constexpr qsizetype TimeCodeArrowPosition = 12;

// A "|" of the text itself travels as this character reference, so that the row marker stays
// the only "|" a request carries and no row is split in two by the service. The reference has
// no space in it, so tokens and pieces keep in step, and the engines pass it through untouched.
constexpr QStringView kProtectedMarker = u"&#124;";
// The same reference as a service that escapes its "&" sends it back.
constexpr QStringView kEscapedProtectedMarker = u"\\u0026#124;";

// The row with each of its own "|" replaced by the protected form (the row itself when it has none).
QStringView protectedRow(QStringView row, QString &storage)
{
    if (!row.contains(RowMarker))
        return row;
    storage = row.toString();
    storage.replace(QString(RowMarker), kProtectedMarker.toString());
    return storage;
}

bool isWhitespace(QChar c)
{
    return c.isSpace();
}


} // namespace

bool isTranslatableRow(QStringView row)
{
    if (row.isEmpty())
        return false;
    if (trimmedSpaces(row).isEmpty())
        return false;
    // Only the first arrow counts, so only the row's start needs a look.
    if (row.size() >= TimeCodeArrowPosition + kTimeCodeArrow.size()
        && row.sliced(TimeCodeArrowPosition).startsWith(kTimeCodeArrow)
        && row.first(TimeCodeArrowPosition + kTimeCodeArrow.size() - 1).indexOf(kTimeCodeArrow) < 0)
        return false;
    return !readsAsNumber(row).has_value();
}

bool isTranslatableRow(QString &row)
{
    if (row.isEmpty()) {
        row = u" "_s;
        return false;
    }
    return isTranslatableRow(QStringView(row));
}

bool RowSelection::select(const QString &text, const CancelPoll &poll)
{
    m_text = text;
    m_rows.clear();
    m_sentRows = 0;
    const QStringView all(m_text);
    qsizetype start = 0;
    for (;;) {
        if (poll && poll())
            return false;
        const qsizetype end = nextRowEnd(all, start);
        Row row;
        row.start = start;
        row.length = (end < 0 ? all.size() : end) - start;
        row.sent = isTranslatableRow(all.sliced(row.start, row.length));
        m_sentRows += row.sent ? 1 : 0;
        m_rows.append(row);
        if (end < 0)
            break;
        start = end + kRowEnd.size();
    }
    return true;
}

QStringView RowSelection::rowText(qsizetype index) const
{
    const Row &row = m_rows.at(index);
    return QStringView(m_text).sliced(row.start, row.length);
}

QStringView RowSelection::unsentText(qsizetype index) const
{
    static const QString space = u" "_s;
    const Row &row = m_rows.at(index);
    return row.length == 0 ? QStringView(space) : rowText(index);
}

namespace {

// Fills the request addresses of a job chunk by chunk. The chunk being filled is current
// (base address included) followed by the pieces of the encoded row from runStart to runEnd,
// which are copied over only when the chunk closes or the row ends.
class RequestBuilder
{
public:
    RequestBuilder(const QString &baseAddress, int maxUri, const UrlEncoder &encode, RequestPlan &plan)
        : m_baseAddress(baseAddress), m_base(baseAddress.size()), m_maxUri(maxUri), m_encode(encode), m_plan(plan)
    {
        m_encode(QStringView(u"|"), m_encodedMarker);
        startChunk();
    }

    // Each sent row is encoded as a whole, behind the encoded row marker for every sent row
    // but the first. The encoding goes character by character and gives "+" for a space and
    // for nothing else, so the row's tokens (split at spaces) and their pieces (each ending at
    // the next "+") come in step. False when the poll asked to stop.
    bool addRow(QStringView row, bool marked, const CancelPoll &poll)
    {
        m_encodedRow.clear();
        if (marked)
            m_encodedRow += m_encodedMarker;
        m_encode(protectedRow(row, m_protectedStorage), m_encodedRow);
        m_encodedRow += u'+';
        const char16_t *const text = row.utf16();
        const char16_t *const encoded = QStringView(m_encodedRow).utf16();
        m_runStart = m_runEnd = 0;

        qsizetype tokenStart = 0;
        for (bool firstToken = true;; firstToken = false) {
            if (poll && poll())
                return false;
            qsizetype tokenEnd = tokenStart;
            while (tokenEnd < row.size() && text[tokenEnd] != u' ')
                ++tokenEnd;
            qsizetype pieceEnd = m_runEnd;
            while (encoded[pieceEnd] != u'+')
                ++pieceEnd;
            ++pieceEnd;
            countToken(text, tokenStart, tokenEnd, marked && firstToken);
            placePiece(pieceEnd);
            if (tokenEnd == row.size())
                break;
            tokenStart = tokenEnd + 1;
        }
        Q_ASSERT(m_runEnd == m_encodedRow.size());
        flushRun();
        return true;
    }

    void finish()
    {
        if (m_current.size() > m_base)
            store();
    }

private:
    // The chunk is built in one buffer, reused for every chunk and never grown step by step.
    void startChunk()
    {
        m_current.truncate(0);
        m_current.reserve(qMax<qsizetype>(m_maxUri, m_base + 1));
        m_current += m_baseAddress;
    }

    void flushRun()
    {
        m_current += QStringView(m_encodedRow).sliced(m_runStart, m_runEnd - m_runStart);
        m_runStart = m_runEnd;
    }

    void store()
    {
        m_plan.addresses.append(m_current.toUtf8());
        m_plan.chunkCharacters.append(m_currentCharacters);
        m_currentCharacters = 0;
    }

    // A token that is exactly the row marker is neither a word nor characters.
    void countToken(const char16_t *text, qsizetype tokenStart, qsizetype tokenEnd, bool withMarker)
    {
        const qsizetype length = tokenEnd - tokenStart + (withMarker ? 1 : 0);
        const bool loneMarker = length == 1 && (withMarker || text[tokenStart] == u'|');
        if (loneMarker)
            return;
        m_currentCharacters += length;
        m_plan.characters += length;
        ++m_plan.words;
    }

    // The encoded piece up to pieceEnd joins the chunk, or closes it and starts the next; a
    // piece longer than a whole chunk goes alone.
    void placePiece(qsizetype pieceEnd)
    {
        const qsizetype pieceLength = pieceEnd - m_runEnd;
        if (m_current.size() + (m_runEnd - m_runStart) + pieceLength <= m_maxUri) {
            m_runEnd = pieceEnd;
            return;
        }
        flushRun();
        if (m_current.size() > m_base) {
            store();
            startChunk();
            m_runEnd = pieceEnd; // the piece starts the next chunk
        } else {
            m_current += QStringView(m_encodedRow).sliced(m_runEnd, pieceLength);
            store(); // the piece alone
            startChunk();
            m_runStart = m_runEnd = pieceEnd;
        }
    }

    const QString &m_baseAddress;
    const qsizetype m_base;
    const int m_maxUri;
    const UrlEncoder &m_encode;
    RequestPlan &m_plan;
    QString m_encodedMarker;
    QString m_current;
    qint64 m_currentCharacters = 0;
    QString m_encodedRow;
    QString m_protectedStorage;
    qsizetype m_runStart = 0;
    qsizetype m_runEnd = 0;
};

} // namespace

bool buildRequests(const RowSelection &rows, const QString &baseAddress, int maxUri, const UrlEncoder &encode,
                   RequestPlan &plan, const CancelPoll &poll)
{
    plan = {};
    RequestBuilder builder(baseAddress, maxUri, encode, plan);
    bool firstSentRow = true;
    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        if (!rows.rows().at(i).sent)
            continue;
        if (!builder.addRow(rows.rowText(i), !firstSentRow, poll))
            return false;
        firstSentRow = false;
    }
    builder.finish();
    return true;
}

QString translateBaseAddress(const QString &serviceBase, const QString &version, const QString &key,
                             const QString &userIp, const QString &fromCode, const QString &toCode)
{
    QString address = serviceBase + "/ajax/services/language/translate?v="_L1 + version;
    if (!key.isEmpty())
        address += "&key="_L1 + key;
    if (!userIp.isEmpty())
        address += "&userip="_L1 + userIp;
    address += "&langpair="_L1 + fromCode + "%7C"_L1 + toCode + "&q="_L1;
    return address;
}

QString pageBaseAddress(const QString &serviceBase, const QString &fromCode, const QString &toCode)
{
    return serviceBase + "/translate_t?sl="_L1 + fromCode + "&tl="_L1 + toCode + "&text="_L1;
}

QString pageTranslationAddress(const QString &serviceBase, const QString &toCode, const QString &fromCode,
                               const QString &pageAddress)
{
    return serviceBase + "/translate?hl="_L1 + toCode + "&sl="_L1 + fromCode + "&u="_L1 + pageAddress;
}

namespace {

// The translated segments of a job, read in order from the chunks' translations as if they
// were joined and cut at every row marker, without joining them: a segment that lies within
// one chunk is handed out in place, one that runs across chunks is gathered.
class SegmentReader
{
public:
    // The chunks are released one by one as their segments are read.
    explicit SegmentReader(QList<HeldText> &&chunks)
        : m_chunks(std::move(chunks))
    {
        for (const HeldText &chunk : std::as_const(m_chunks))
            m_more = m_more || chunk.size() > 0; // cutting "" gives no segment at all
        if (!m_chunks.isEmpty())
            m_current = m_chunks[0].take();
    }

    // The next segment; false when there is none left.
    bool next(QStringView &segment)
    {
        if (!m_more)
            return false;
        m_gathered.clear();
        bool gathering = false;
        for (;;) {
            const QStringView chunk = m_chunk < m_chunks.size() ? QStringView(m_current) : QStringView();
            const qsizetype marker = chunk.indexOf(RowMarker, m_position);
            if (marker >= 0) {
                const QStringView piece = chunk.sliced(m_position, marker - m_position);
                m_position = marker + 1;
                if (!gathering) {
                    segment = piece;
                    return true;
                }
                m_gathered += piece;
                segment = m_gathered;
                return true;
            }
            if (m_position < chunk.size()) {
                m_gathered += chunk.sliced(m_position);
                gathering = true;
            }
            if (m_chunk + 1 >= m_chunks.size()) {
                // The last segment runs to the end.
                m_more = false;
                m_chunk = m_chunks.size();
                segment = m_gathered;
                return true;
            }
            // What the caller holds of this chunk was gathered, or read before this call.
            ++m_chunk;
            m_current = m_chunks[m_chunk].take();
            m_position = 0;
        }
    }

private:
    QList<HeldText> m_chunks;
    QString m_current; // the chunk being read, taken out of its held form
    qsizetype m_chunk = 0;
    qsizetype m_position = 0;
    bool m_more = false;
    QString m_gathered;
};

QStringView trimmedWhitespace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text.at(begin)))
        ++begin;
    while (end > begin && isWhitespace(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// Appends a translated segment with the text's own "|" given back in place of their protected form.
void appendUnprotected(QStringView segment, QString &out)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = segment.indexOf(u"#124;", from);
        if (at < 0)
            break;
        qsizetype start = -1;
        if (at >= 1 && segment.at(at - 1) == u'&')
            start = at - 1;
        else if (at >= 6 && segment.sliced(at - 6, 6) == kEscapedProtectedMarker.first(6))
            start = at - 6;
        if (start >= from) {
            out += segment.sliced(from, start - from);
            out += RowMarker;
        } else {
            out += segment.sliced(from, at + 5 - from);
        }
        from = at + 5;
    }
    out += segment.sliced(from);
}

} // namespace

HeldText HeldText::compact(QString text)
{
    HeldText held;
    const bool narrow = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    if (narrow)
        held.m_narrow = text.toLatin1();
    else
        held.m_wide = std::move(text);
    return held;
}

qsizetype HeldText::size() const
{
    return m_wide.isNull() ? m_narrow.size() : m_wide.size();
}

QString HeldText::take()
{
    QString text = m_wide.isNull() ? QString::fromLatin1(m_narrow) : std::move(m_wide);
    m_narrow = QByteArray();
    m_wide = QString();
    return text;
}

Reassembly reassemble(const RowSelection &rows, QStringList chunkTranslations)
{
    QList<HeldText> held;
    held.reserve(chunkTranslations.size());
    for (QString &translation : chunkTranslations)
        held.append(HeldText(std::exchange(translation, {})));
    chunkTranslations.clear();
    return reassemble(rows, std::move(held));
}

Reassembly reassemble(const RowSelection &rows, QList<HeldText> chunkTranslations)
{
    // Room for what the result will hold: the translations, the rows that are not sent with
    // the whitespace around the sent ones, and the row ends. Reserving the source and the
    // translations together would take twice the size of a text whose rows are all sent.
    qsizetype resultSize = 2 * rows.rowCount();
    for (const HeldText &translation : chunkTranslations)
        resultSize += translation.size();
    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        if (!rows.rows().at(i).sent)
            resultSize += rows.unsentText(i).size();
        else
            resultSize += rows.rowText(i).size() - rows.rowText(i).trimmed().size();
    }
    Reassembly result;
    result.text.reserve(resultSize);
    SegmentReader segments(std::move(chunkTranslations));

    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        if (i > 0)
            result.text += kRowEnd;
        if (result.segmentsMissing)
            continue; // this row and every row after the first one without a segment stay empty
        if (!rows.rows().at(i).sent) {
            result.text += rows.unsentText(i);
            continue;
        }
        QStringView segment;
        if (!segments.next(segment)) {
            result.segmentsMissing = true;
            continue;
        }
        // The row keeps its own indentation and trailing whitespace, whatever the service did
        // with the spaces around the translation.
        const QStringView row = rows.rowText(i);
        qsizetype lead = 0;
        while (lead < row.size() && isWhitespace(row.at(lead)))
            ++lead;
        qsizetype trail = row.size();
        while (trail > lead && isWhitespace(row.at(trail - 1)))
            --trail;
        result.text += row.first(lead);
        appendUnprotected(trimmedWhitespace(segment), result.text);
        result.text += row.sliced(trail);
        ++result.translatedRows;
    }
    QStringView extra;
    result.segmentsLeftOver = !result.segmentsMissing && segments.next(extra);
    result.text = replaceEscapesAndEntities(std::move(result.text));
    return result;
}

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// An encoded text cut anywhere, without an escape cut short at its end ("%", "%D") and
// without the escapes of a UTF-8 character whose last bytes were cut off.
QStringView withoutBrokenEnd(QStringView encoded)
{
    qsizetype end = encoded.size();
    if (end >= 1 && encoded.at(end - 1) == u'%')
        end -= 1;
    else if (end >= 2 && encoded.at(end - 2) == u'%')
        end -= 2;
    // Walk back over continuation bytes to the lead byte of the last character.
    qsizetype continuations = 0;
    qsizetype at = end;
    while (at >= 3 && encoded.at(at - 3) == u'%') {
        const int high = hexValue(encoded.at(at - 2));
        const int low = hexValue(encoded.at(at - 1));
        if (high < 0 || low < 0)
            break;
        const int byte = high * 16 + low;
        if ((byte & 0xC0) == 0x80) { // a continuation byte
            ++continuations;
            at -= 3;
            continue;
        }
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > 1 && continuations + 1 < length)
            end = at - 3; // the character is incomplete: drop it whole
        break;
    }
    return encoded.first(end);
}

} // namespace

DetectionSample detectionSample(QStringView text)
{
    constexpr qsizetype CollectUntil = 1000;
    constexpr qsizetype SampleLength = 900;
    DetectionSample sample;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = nextRowEnd(text, start);
        const QStringView row = text.sliced(start, (end < 0 ? text.size() : end) - start);
        if (isTranslatableRow(row)) {
            sample.text += row;
            sample.text += u' ';
            if (sample.text.size() > CollectUntil)
                break;
        }
        if (end < 0)
            break;
        start = end + kRowEnd.size();
    }
    // A cut between the two halves of a character outside the BMP would send half a character.
    qsizetype length = qMin(sample.text.size(), SampleLength);
    if (length < sample.text.size() && length > 0 && sample.text.at(length - 1).isHighSurrogate())
        --length;
    sample.text.truncate(length);
    sample.words = int(sample.text.count(u' '));
    sample.characters = int(sample.text.size()) - sample.words;
    return sample;
}

QString detectAddress(const QString &serviceBase, const QString &version, const QString &encodedSample, int maxUri)
{
    const QString address = serviceBase + "/ajax/services/language/detect?v="_L1 + version + "&q="_L1;
    if (address.size() >= maxUri)
        return address.left(maxUri);
    const qsizetype room = qMin<qsizetype>(maxUri - address.size(), encodedSample.size());
    return address + withoutBrokenEnd(QStringView(encodedSample).first(room)).toString();
}

} // namespace Parlon::Translation
