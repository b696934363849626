#include "translation_requests.h"

#include "translation_answers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace Parlon::Translation {
namespace {

const auto kRowEnd = "\r\n"_L1;
const auto kTimeCodeArrow = " --> "_L1;
// A subtitle time code reads "00:00:01,000 --> 00:00:04,000": the arrow starts at the 13th character.
constexpr qsizetype TimeCodeArrowPosition = 12;

QStringView trimmedSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

// A row that reads as a number the way a numeric conversion takes it (12, -3.5, 1e3, with
// spaces around). Only rows that start like a number are converted, so the test stays cheap
// on long rows of words; infinities and not-a-number spellings are words, not numbers.
bool readsAsNumber(QStringView row)
{
    const QStringView trimmed = trimmedSpaces(row);
    if (trimmed.isEmpty())
        return false;
    const char16_t first = trimmed.front().unicode();
    if (!((first >= u'0' && first <= u'9') || first == u'+' || first == u'-' || first == u'.'))
        return false;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

bool isTranslatableRow(QStringView row)
{
    if (row.isEmpty())
        return false;
    if (trimmedSpaces(row).isEmpty())
        return false;
    if (row.indexOf(kTimeCodeArrow) == TimeCodeArrowPosition)
        return false;
    return !readsAsNumber(row);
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
        const qsizetype end = all.indexOf(kRowEnd, start);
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

bool buildRequests(const RowSelection &rows, const QString &baseAddress, int maxUri, const UrlEncoder &encode,
                   RequestPlan &plan, const CancelPoll &poll)
{
    plan = {};
    const qsizetype base = baseAddress.size();
    QString current = baseAddress; // the address being filled: base + chunk
    qint64 currentCharacters = 0;
    QString piece;
    QString encodedMarker;
    encode(QStringView(u"|"), encodedMarker);

    const auto store = [&](QString &&address) {
        plan.addresses.append(std::move(address));
        plan.chunkCharacters.append(currentCharacters);
        currentCharacters = 0;
    };

    // One token: the row marker (for the first token of every sent row but the first) and
    // the text up to the next space.
    const auto addToken = [&](bool marked, QStringView text) {
        if (poll && poll())
            return false;
        // A token that is exactly the row marker is neither a word nor characters.
        const bool loneMarker = marked ? text.isEmpty() : text == QStringView(u"|");
        if (!loneMarker) {
            const qsizetype length = text.size() + (marked ? 1 : 0);
            currentCharacters += length;
            plan.characters += length;
            ++plan.words;
        }
        piece.clear();
        if (marked)
            piece += encodedMarker;
        encode(text, piece);
        piece += u'+';
        if (current.size() + piece.size() > maxUri) {
            if (current.size() > base) {
                store(std::move(current));
                current = baseAddress;
                current += piece;
            } else {
                store(QString(baseAddress + piece));
            }
        } else {
            current += piece;
        }
        return true;
    };

    bool firstSentRow = true;
    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        if (!rows.rows().at(i).sent)
            continue;
        const QStringView row = rows.rowText(i);
        bool marked = !firstSentRow;
        firstSentRow = false;
        qsizetype start = 0;
        for (;;) {
            const qsizetype space = row.indexOf(u' ', start);
            const qsizetype end = space < 0 ? row.size() : space;
            if (!addToken(marked, row.sliced(start, end - start)))
                return false;
            marked = false;
            if (space < 0)
                break;
            start = space + 1;
        }
    }
    if (current.size() > base)
        store(std::move(current));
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

Reassembly reassemble(const RowSelection &rows, const QStringList &chunkTranslations)
{
    QString joined;
    qsizetype total = 0;
    for (const QString &translation : chunkTranslations)
        total += translation.size();
    joined.reserve(total);
    for (const QString &translation : chunkTranslations)
        joined += translation;

    Reassembly result;
    result.text.reserve(rows.text().size() + joined.size());
    // Cutting "" gives no segment at all; cutting "a|" gives "a" and "".
    qsizetype next = 0;
    bool segmentsLeft = !joined.isEmpty();
    const QStringView segments(joined);

    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        if (i > 0)
            result.text += kRowEnd;
        if (result.segmentsMissing)
            continue; // this row and every row after the first one without a segment stay empty
        if (!rows.rows().at(i).sent) {
            result.text += rows.unsentText(i);
            continue;
        }
        if (!segmentsLeft) {
            result.segmentsMissing = true;
            continue;
        }
        const qsizetype marker = segments.indexOf(RowMarker, next);
        const qsizetype end = marker < 0 ? segments.size() : marker;
        result.text += trimmedSpaces(segments.sliced(next, end - next));
        ++result.translatedRows;
        if (marker < 0)
            segmentsLeft = false;
        else
            next = marker + 1;
    }
    result.text = replaceEscapesAndEntities(std::move(result.text));
    return result;
}

DetectionSample detectionSample(QStringView text)
{
    constexpr qsizetype CollectUntil = 1000;
    constexpr qsizetype SampleLength = 900;
    DetectionSample sample;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(kRowEnd, start);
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
    sample.text.truncate(SampleLength);
    sample.words = int(sample.text.count(u' '));
    sample.characters = int(sample.text.size()) - sample.words;
    return sample;
}

QString detectAddress(const QString &serviceBase, const QString &version, const QString &encodedSample, int maxUri)
{
    return (serviceBase + "/ajax/services/language/detect?v="_L1 + version + "&q="_L1 + encodedSample).left(maxUri);
}

} // namespace Parlon::Translation
