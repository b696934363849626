// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ParlonService {

// A web page cut into markup and the text a reader sees, so that the text can be translated
// and put back in place. Scripts, styles, comments, form fields and code blocks are left alone.
// Not a validating parser: anything it does not understand is kept as markup, unchanged.
class HtmlDocument
{
public:
    explicit HtmlDocument(const QString &html);

    // The visible texts, entities decoded, in page order; whitespace-only texts are not listed.
    QStringList texts() const;
    // Replaces the texts listed by texts(), in the same order; extra or missing entries are ignored.
    void setTexts(const QStringList &texts);

    // The page with headElements placed first inside <head> and bodyBanner first inside <body>
    // (at the start of the page when those tags are missing).
    QString toHtml(const QString &headElements = QString(), const QString &bodyBanner = QString()) const;

    static QString decodeEntities(QStringView text);
    static QString escapeText(QStringView text); // &, < and >

    // The character set a page declares in its first kilobytes (<meta charset> or the
    // http-equiv form), lower-cased; empty when none is declared.
    static QByteArray declaredCharset(const QByteArray &html);
    // Decodes a fetched page: the HTTP charset, else the declared one, else UTF-8 when the bytes
    // are valid UTF-8, else windows-1252.
    static QString decode(const QByteArray &bytes, const QByteArray &httpCharset);

private:
    enum class Kind { Markup, Text, HeadTag, BodyTag };
    struct Piece
    {
        Kind kind;
        QString source;
        QString translated; // Text pieces that were replaced
        bool replaced = false;
    };
    QList<Piece> m_pieces;
};

} // namespace ParlonService
