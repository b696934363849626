// SPDX-License-Identifier: MIT
#pragma once

#include "request_transport.h"
#include "translation_host.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace Parlon {

// The detection of a text's language by the service (DetectLanguage), and the page read that
// the detection of a web page starts from (GetTextFromURL). Both send one request through the
// transport and report their end with TranslationDone. A detector lives for one call; its waits
// let pending events run, and when the component is destroyed meanwhile it returns at once
// without touching it again.
class LanguageDetector
{
public:
    LanguageDetector(TranslationHost &host, RequestTransport &transport) : d(host), m_transport(transport) {}

    // The code of the language of a text (empty when not found), with the reliability and the
    // confidence when asked for; raises WhileTranslating and TranslationDone.
    QString detect(const QString &text, bool showMessageBox, bool *reliable, QVariant *confidence);
    // The resource at url read as UTF-8; empty with the reason in the error text on failure.
    QString readPage(const QString &url);

private:
    struct Report;
    // The request for a text's sample, whose answer comes back (nothing when it ended without
    // one, the report saying why), and the reading of that answer.
    std::optional<QString> send(const QString &text, Report &report);
    void read(const QString &answer, Report &report, bool *reliable, QVariant *confidence);

    TranslationHost &d;
    RequestTransport &m_transport;
};

} // namespace Parlon
