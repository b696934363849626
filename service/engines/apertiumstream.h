// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text format of the translation pipelines: plain text in which the stream's special
// characters are escaped with a backslash and formatting (line ends, tabs, runs of spaces)
// travels in "[...]" blanks that the pipeline keeps in place. Each unit starts with a blank
// holding its number, so that an answer can never be taken for another unit's, and ends with
// the sentence end "." and an empty blank, which the pipeline needs to finish its last sentence
// and which is taken off again on the way back.
namespace ParlonService::ApertiumStream {

// The unit as the pipeline reads it, without the terminating NUL.
QByteArray encodeUnit(quint64 id, QStringView text);

struct DecodedUnit
{
    quint64 id = 0;
    QString text; // trimmed
};

// One answer of the pipeline, without its NUL; nothing when it does not start with a unit number.
std::optional<DecodedUnit> decodeUnit(QByteArrayView record);

// The pipeline script without the stages that attach word-bound blanks ("[[...]]") to words and
// detach them again. Units in this format never carry such blanks, so those stages only copy
// every byte through two more processes. Stages are split at "|" outside quotes.
QString withoutWordBoundBlankStages(const QString &script);

} // namespace ParlonService::ApertiumStream
