// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace ParlonService {

class LanguageDetector;
class TranslationEngine;
class TranslationJob;

// One web page being fetched, translated and rebuilt. Reports exactly once through finished(),
// from the event loop, and deletes itself afterwards.
class PageTranslation : public QObject
{
    Q_OBJECT
public:
    enum Error {
        NoError = 0,
        InvalidAddressError,      // not an http or https address
        FetchFailedError,         // the page could not be fetched
        NotAPageError,            // the address holds something other than text
        UndetectedLanguageError,  // no source language given, and none could be told
        UnsupportedPairError,
        TranslationFailedError,
    };
    Q_ENUM(Error)

    Error error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    QByteArray page() const { return m_page; } // UTF-8 HTML
    QString sourceLanguage() const { return m_from; }

Q_SIGNALS:
    void finished(ParlonService::PageTranslation *job);

private:
    friend class PageTranslator;
    PageTranslation(QNetworkAccessManager *network, TranslationEngine *engine, const LanguageDetector *detector,
                    const QUrl &url, const QString &from, const QString &to, QObject *parent);
    void start();
    void onFetched();
    void onTranslated(TranslationJob *job);
    void finish(Error error, const QString &errorText);

    QNetworkAccessManager *m_network;
    TranslationEngine *m_engine;
    const LanguageDetector *m_detector;
    QUrl m_url;
    QString m_from;
    QString m_to;
    QPointer<QNetworkReply> m_reply;
    QString m_html;
    bool m_plainText = false;
    Error m_error = NoError;
    QString m_errorText;
    QByteArray m_page;
    bool m_done = false;
};

class PageTranslator : public QObject
{
    Q_OBJECT
public:
    PageTranslator(QNetworkAccessManager *network, TranslationEngine *engine, const LanguageDetector *detector,
                   QObject *parent = nullptr);

    // from may be empty: the page's language is then detected.
    PageTranslation *translate(const QUrl &url, const QString &from, const QString &to);

    static constexpr qint64 MaxPageBytes = 5 * 1024 * 1024;
    static constexpr int FetchTimeoutMs = 20000;

private:
    QNetworkAccessManager *m_network;
    TranslationEngine *m_engine;
    const LanguageDetector *m_detector;
};

} // namespace ParlonService
