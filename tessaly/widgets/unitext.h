#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QTimer;

// A Unicode edit box, single-line or multi-line (chosen when it is made). Positions and
// lengths are counted in UTF-16 code units from 0.
//
// A multi-line box shows a long text without keeping the event loop from turning: the text
// goes into the box a slice of whole paragraphs per turn, and the box is read-only until the
// last slice is in. Text returns the whole text at once, and any member that selects or
// scrolls first puts the rest in. A paragraph is laid out whole whenever a part of it is
// shown, so a locked box shows a very long paragraph broken into lines at some of its spaces
// (about every 2,000 characters); Text, SelText, SetSel and copying keep the spaces.
class UniText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText NOTIFY Change)

public:
    enum class Mode { SingleLine, MultiLine };
    explicit UniText(Mode mode = Mode::MultiLine, QWidget *parent = nullptr);
    ~UniText() override;

    bool isMultiLine() const { return m_multi != nullptr; }

    // The whole content; setting it replaces the content.
    QString Text() const;
    void setText(const QString &text);
    // The selected text (empty when nothing is selected).
    QString SelText() const;
    // Selects the code units from selStart up to selEnd (exclusive), the caret at selEnd.
    void SetSel(int selStart, int selEnd);
    // Scrolls the box so that the caret is visible.
    void ScrollToCaret();
    // True makes the box read-only; its text can still be selected and copied.
    void setLocked(bool locked);
    bool isLocked() const;
    // At most this many characters (-1: no limit); single-line boxes only.
    void setMaxLength(int maxLength);
    int maxLength() const { return m_maxLength; }

    // The code page used by LoadFile for a file without a byte-order mark (0: the system
    // ANSI code page, Windows-1252 here).
    int FileCodepage() const { return m_fileCodepage; }
    void setFileCodepage(int codePage) { m_fileCodepage = codePage; }

    // Reads the file and shows its text. A byte-order mark chooses the decoding (UTF-8,
    // UTF-16 LE/BE, UTF-32 LE/BE, UTF-7); a file without one is decoded with the Windows code
    // page ifNoByteOrderMark (-1: FileCodepage). The box is unchanged when the file cannot be
    // read or the code page is unknown. Returns true when the file was read.
    bool LoadFile(const QString &fileName, int ifNoByteOrderMark = -1);

    // Decodes file content as LoadFile does; false when the code page is unknown.
    static bool decode(const QByteArray &bytes, int ifNoByteOrderMark, QString *text);
    // The Qt name of a Windows code page number (0 and -1: the ANSI code page), or empty.
    static QByteArray codePageName(int codePage);

    // The accessible name and description go to the edit box inside, which is what a
    // screen reader meets.
    void setAccessibleName(const QString &name);
    void setAccessibleDescription(const QString &description);
    void setToolTip(const QString &toolTip);

    // The edit widget inside (a QLineEdit or a QPlainTextEdit).
    QWidget *editor() const;

    // Whether part of the last text set is still waiting to go into the box.
    bool isFilling() const { return m_fillAt >= 0; }
    // The slice put into the box per turn of the event loop, in characters.
    static constexpr int SliceLength = 16 * 1024;
    // A locked box breaks paragraphs longer than this into lines about PieceLength long.
    static constexpr int LongParagraph = 4096;
    static constexpr int PieceLength = 2048;
    // The text the box shows for a text: long paragraphs broken at spaces (one character for
    // another, so every position stays where it was).
    static QString withPieces(const QString &text);

Q_SIGNALS:
    void Change();
    void GotFocus();
    void LostFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PieceAwareEdit;
    void fillNextSlice();
    void finishFilling();
    // Read-only while locked or while a text is going in.
    void applyReadOnly();
    // Shows text in the multi-line box: at once or, when long, the first slice now.
    void showInBox(const QString &text);
    // The real text of the code units from start to end when the box shows pieces.
    QString realText(int start, int end) const;

    QLineEdit *m_single = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    int m_maxLength = -1;
    int m_fileCodepage = 0;
    bool m_lockedByUser = false;
    // The whole text last set: kept while it goes in, and while the box shows it in pieces.
    QString m_text;
    // What the box shows (m_text, or m_text in pieces) and how far it has gone in (-1: all).
    QString m_shown;
    qsizetype m_fillAt = -1;
    bool m_showsPieces = false;
    // Set while the widget itself changes the box's text: no Change for it.
    bool m_quiet = false;
    QTimer *m_fillTimer = nullptr;
};
