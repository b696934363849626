// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The exact shapes of the service's answers, built as pure functions.
//
// Clients do not parse these answers as JSON or HTML: they search for a key and cut the text
// between fixed markers. A string value ends at the first double quote that follows it, so no
// value may hold a raw double quote and no value may be empty (the client would read on to the
// next quote). After reading, clients replace exactly these sequences, in this order:
//     " \u003d " -> "="   \u003e -> ">"   \u003c -> "<"   \u0026amp; -> "&"   \u0026lt; -> "<"
//     \u0026 -> "&"   &quot; -> '"'   &gt; -> ">"   &#39; -> "'"
// The encoders below use only these sequences, so that the client gets back exactly the text
// that the engine produced. (A text that itself contains one of the sequences on the left cannot
// come through such a client unchanged whatever the service does; it is sent as it stands.)
namespace ParlonService::Answers {

inline constexpr QLatin1StringView InvalidPair("invalid translation language pair");
inline constexpr QLatin1StringView CouldNotDetect("could not reliably detect source language");
inline constexpr QLatin1StringView MissingText("invalid text");

// "Suspected Terms of Service Abuse. Please see <address>"
QString abuseDetails(const QString &errorsPageUrl);

// A text as the value of a JSON answer: '"' as \u0026quot;, '<' as \u003c and '>' as \u003e;
// everything else, backslashes and line ends included, as it stands.
QString encodeForReader(QStringView text);

// {"responseData": {"translatedText":"..."}, "responseDetails": null, "responseStatus": 200}
// with ,"detectedSourceLanguage":"xx" after the text when the source language was detected.
// The text must not be empty.
QByteArray translated(const QString &text, const QString &detectedSourceLanguage = QString());

// {"responseData": {"language":"sv","isReliable":true,"confidence":0.8734}, "responseDetails": null,
//  "responseStatus": 200}; an undetectable text has an empty language.
QByteArray detected(const QString &language, bool reliable, double confidence);

// {"responseData": null, "responseDetails": "...", "responseStatus": 400}
QByteArray failed(const QString &details, int responseStatus);

// A confidence with at most four decimals and no exponent, as clients read it: 0.8734, 1, 0.
QByteArray formatConfidence(double confidence);

// --- the text-translation page ---------------------------------------------------------------
//
// Clients look for the first "result_box", then for each piece the marker "#fff", take the text
// from seven characters after the marker's start up to the next "</span>" (both compared
// ignoring case), and stop at the first empty piece. The pieces are joined with nothing between
// them, and the replacements above are applied afterwards.

struct TextPageContent
{
    QString sourceLanguage; // as requested
    QString targetLanguage;
    QString sourceText;
    QStringList pieces; // the translation in pieces; no piece is empty
    QString error;      // shown instead of a translation when set
};

// A piece inside its span: '"' as &quot;, and '<' as \u003c where a browser would take it
// for the start of a tag; everything else as it stands.
QString encodeForPage(QStringView piece);

// Cuts a translation into the pieces of the page: one per row, the marker "|" closing each row
// but the last, empty pieces left out.
QStringList pagePieces(const QString &translation);

QByteArray textPage(const TextPageContent &content);

// --- shared helpers ---------------------------------------------------------------------------

// Text for an HTML page outside the result: &, <, >, " and # as character references. Escaping
// '#' keeps any "#fff" of a user's text away from the clients' piece-marker search.
QString escapeHtml(QStringView text);

// Removes the last row marker, for the lose-marker fault.
QString dropOneMarker(const QString &text);

// Languages written from right to left, for the dir attribute of result pages.
bool isRightToLeft(const QString &languageCode);

} // namespace ParlonService::Answers
