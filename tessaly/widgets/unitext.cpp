#include "unitext.h"

#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QStringDecoder>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Line ends as the box keeps them: the document knows only paragraphs, so CR LF and a lone
// CR become LF (otherwise CR LF would count as two line breaks).
QString withLineFeeds(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    text.replace("\r\n"_L1, "\n"_L1);
    text.replace(u'\r', u'\n');
    return text;
}

// Where the slice that starts at from ends: after the last line feed within a slice's length,
// or, in a paragraph longer than that, at the slice's length (never inside a surrogate pair).
qsizetype sliceEnd(const QString &text, qsizetype from)
{
    const qsizetype limit = from + UniText::SliceLength;
    if (limit >= text.size())
        return text.size();
    const qsizetype lineFeed = text.lastIndexOf(u'\n', limit - 1);
    if (lineFeed >= from)
        return lineFeed + 1;
    return text.at(limit - 1).isHighSurrogate() ? limit + 1 : limit;
}

} // namespace

// Copying and dragging from a box that shows pieces give the real text, spaces and all.
class PieceAwareEdit : public QPlainTextEdit
{
public:
    PieceAwareEdit(UniText *owner)
        : QPlainTextEdit(owner)
        , m_owner(owner)
    {
    }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        if (!m_owner->m_showsPieces)
            return QPlainTextEdit::createMimeDataFromSelection();
        const QTextCursor cursor = textCursor();
        auto *data = new QMimeData;
        data->setText(m_owner->realText(cursor.selectionStart(), cursor.selectionEnd()));
        return data;
    }

private:
    UniText *m_owner;
};

QString UniText::withPieces(const QString &text)
{
    QString shown = text;
    qsizetype paragraphStart = 0;
    while (paragraphStart < shown.size()) {
        qsizetype paragraphEnd = shown.indexOf(u'\n', paragraphStart);
        if (paragraphEnd < 0)
            paragraphEnd = shown.size();
        if (paragraphEnd - paragraphStart > LongParagraph) {
            // A line ends at the last space of each stretch of PieceLength characters.
            qsizetype pieceStart = paragraphStart;
            while (paragraphEnd - pieceStart > PieceLength) {
                const qsizetype space = shown.lastIndexOf(u' ', pieceStart + PieceLength);
                const qsizetype breakAt = space > pieceStart ? space : shown.indexOf(u' ', pieceStart + PieceLength);
                if (breakAt < 0 || breakAt >= paragraphEnd)
                    break;
                shown[breakAt] = u'\n';
                pieceStart = breakAt + 1;
            }
        }
        paragraphStart = paragraphEnd + 1;
    }
    return shown;
}

UniText::UniText(Mode mode, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *inner = nullptr;
    if (mode == Mode::SingleLine) {
        m_single = new QLineEdit(this);
        connect(m_single, &QLineEdit::textChanged, this, &UniText::Change);
        inner = m_single;
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        m_multi = new PieceAwareEdit(this);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_multi->setTabChangesFocus(false);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_quiet)
                Q_EMIT Change();
        });
        m_fillTimer = new QTimer(this);
        m_fillTimer->setInterval(0);
        connect(m_fillTimer, &QTimer::timeout, this, &UniText::fillNextSlice);
        inner = m_multi;
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    layout->addWidget(inner);
    setFocusProxy(inner);
    inner->installEventFilter(this);
}

UniText::~UniText() = default;

QWidget *UniText::editor() const
{
    return m_single ? static_cast<QWidget *>(m_single) : static_cast<QWidget *>(m_multi);
}

QString UniText::Text() const
{
    if (m_single)
        return m_single->text();
    if (isFilling() || m_showsPieces)
        return m_text;
    // The raw text keeps every character (no-break spaces included); paragraph breaks are
    // line feeds.
    QString text = m_multi->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void UniText::setText(const QString &text)
{
    if (m_single) {
        m_single->setText(text);
        return;
    }
    m_fillTimer->stop();
    m_fillAt = -1;
    m_text = withLineFeeds(text);
    m_showsPieces = false;
    QString shown = m_text;
    if (m_lockedByUser && m_text.size() > LongParagraph) {
        shown = withPieces(m_text);
        m_showsPieces = shown != m_text;
    }
    showInBox(shown);
    if (!m_showsPieces && !isFilling())
        m_text.clear();
    Q_EMIT Change();
}

void UniText::showInBox(const QString &text)
{
    m_quiet = true;
    if (text.size() <= SliceLength) {
        m_multi->setPlainText(text);
    } else {
        // Slices end at line feeds, so each goes into a paragraph of its own: the paragraphs
        // already in (and laid out, when in view) are not touched again. The user cannot
        // type until the whole text is in.
        m_shown = text;
        m_multi->document()->setUndoRedoEnabled(false);
        m_fillAt = sliceEnd(m_shown, 0);
        applyReadOnly();
        m_multi->setPlainText(m_shown.left(m_fillAt));
        m_fillTimer->start();
    }
    m_quiet = false;
}

void UniText::fillNextSlice()
{
    if (!isFilling()) {
        m_fillTimer->stop();
        return;
    }
    const qsizetype end = sliceEnd(m_shown, m_fillAt);
    m_quiet = true;
    QTextCursor cursor(m_multi->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringView(m_shown).sliced(m_fillAt, end - m_fillAt).toString());
    m_quiet = false;
    m_fillAt = end;
    if (m_fillAt < m_shown.size())
        return;
    m_fillTimer->stop();
    m_fillAt = -1;
    m_shown.clear();
    m_multi->document()->setUndoRedoEnabled(true);
    applyReadOnly();
    if (!m_showsPieces)
        m_text.clear();
}

void UniText::finishFilling()
{
    while (isFilling())
        fillNextSlice();
}

QString UniText::realText(int start, int end) const
{
    return m_text.mid(start, end - start);
}

QString UniText::SelText() const
{
    if (m_single)
        return m_single->selectedText();
    // Positions in the box are positions in the text, whether it shows pieces or is still
    // taking the text in.
    if (isFilling() || m_showsPieces) {
        const QTextCursor cursor = m_multi->textCursor();
        return realText(cursor.selectionStart(), cursor.selectionEnd());
    }
    QString text = m_multi->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void UniText::SetSel(int selStart, int selEnd)
{
    if (m_single) {
        const int length = int(m_single->text().size());
        const int start = qBound(0, selStart, length);
        const int end = qBound(start, selEnd, length);
        m_single->setSelection(start, end - start);
        return;
    }
    finishFilling();
    const int length = m_multi->document()->characterCount() - 1;
    const int start = qBound(0, selStart, length);
    const int end = qBound(start, selEnd, length);
    QTextCursor cursor = m_multi->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_multi->setTextCursor(cursor);
}

void UniText::ScrollToCaret()
{
    if (m_multi) {
        finishFilling();
        m_multi->ensureCursorVisible();
    } else
        m_single->setCursorPosition(m_single->cursorPosition());
}

void UniText::setLocked(bool locked)
{
    m_lockedByUser = locked;
    if (m_single) {
        m_single->setReadOnly(locked);
        return;
    }
    if (!locked && m_showsPieces) {
        // The user may now edit: the box gets the real text, the selection kept.
        finishFilling();
        const QTextCursor before = m_multi->textCursor();
        const int anchor = before.anchor();
        const int position = before.position();
        m_showsPieces = false;
        m_quiet = true;
        m_multi->setPlainText(m_text);
        m_quiet = false;
        m_text.clear();
        QTextCursor after = m_multi->textCursor();
        after.setPosition(anchor);
        after.setPosition(position, QTextCursor::KeepAnchor);
        m_multi->setTextCursor(after);
    }
    applyReadOnly();
}

void UniText::applyReadOnly()
{
    const bool readOnly = m_lockedByUser || isFilling();
    m_multi->setReadOnly(readOnly);
    // Read-only boxes still let the user select and copy with the keyboard.
    m_multi->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::TextEditorInteraction);
}

bool UniText::isLocked() const
{
    return m_lockedByUser;
}

void UniText::setMaxLength(int maxLength)
{
    m_maxLength = maxLength;
    if (m_single)
        m_single->setMaxLength(maxLength < 0 ? 32767 : maxLength);
}

QByteArray UniText::codePageName(int codePage)
{
    switch (codePage) {
    case -1:
    case 0:
    case 1252: return "windows-1252";
    case 65001: return "UTF-8";
    case 65000: return "UTF-7";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 20127: return "US-ASCII";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 51932: return "EUC-JP";
    case 51936: return "GB2312";
    case 51949: return "EUC-KR";
    case 52936: return "HZ-GB-2312";
    case 54936: return "GB18030";
    case 10000: return "macintosh";
    case 10007: return "x-mac-cyrillic";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
    }
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if ((codePage >= 437 && codePage <= 869) || codePage == 737 || codePage == 775)
        return "IBM" + QByteArray::number(codePage);
    return {};
}

bool UniText::decode(const QByteArray &bytes, int ifNoByteOrderMark, QString *text)
{
    struct Mark
    {
        QByteArrayView bytes;
        const char *encoding;
    };
    // The four-byte marks come first: FF FE 00 00 begins like the UTF-16 LE mark.
    static const Mark marks[] = {
        {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
        {QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8"},
        {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"},
        {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
    };
    QByteArray encoding;
    qsizetype skip = 0;
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            encoding = mark.encoding;
            skip = mark.bytes.size();
            break;
        }
    }
    bool utf7Mark = false;
    if (encoding.isEmpty() && bytes.startsWith("+/v") && bytes.size() >= 4 && QByteArrayView("89+/").contains(bytes.at(3))) {
        // The mark's bits run on into the first character unless "-" ends them, so the mark
        // is decoded with the text and its character removed afterwards.
        encoding = "UTF-7";
        utf7Mark = true;
    }
    if (encoding.isEmpty())
        encoding = codePageName(ifNoByteOrderMark);
    QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::ConvertInitialBom);
    if (encoding.isEmpty() || !decoder.isValid())
        return false;
    QString decoded = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (utf7Mark && decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    *text = decoded;
    return true;
}

bool UniText::LoadFile(const QString &fileName, int ifNoByteOrderMark)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text;
    if (!decode(bytes, ifNoByteOrderMark < 0 ? m_fileCodepage : ifNoByteOrderMark, &text))
        return false;
    setText(text);
    return true;
}

void UniText::setAccessibleName(const QString &name)
{
    QWidget::setAccessibleName(name);
    editor()->setAccessibleName(name);
}

void UniText::setAccessibleDescription(const QString &description)
{
    QWidget::setAccessibleDescription(description);
    editor()->setAccessibleDescription(description);
}

void UniText::setToolTip(const QString &toolTip)
{
    QWidget::setToolTip(toolTip);
    editor()->setToolTip(toolTip);
}

bool UniText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn)
            Q_EMIT GotFocus();
        else if (event->type() == QEvent::FocusOut)
            Q_EMIT LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}
