// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace ParlonService {

struct Detection
{
    QString language; // catalogue code; empty when the language could not be told
    bool reliable = false;
    double confidence = 0; // 0 to 1
};

// Statistical language detection of plain text. Fast enough to run on the serving thread
// (microseconds for the few hundred characters that clients send), and free of shared state.
class LanguageDetector
{
public:
    Detection detect(const QString &text) const;
};

} // namespace ParlonService
