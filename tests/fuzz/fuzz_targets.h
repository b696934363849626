// SPDX-License-Identifier: MIT
#pragma once
// The readers of outside text, each behind one entry that takes arbitrary bytes. libFuzzer
// drives them in the fuzzing build (libfuzzer_main.cpp); tst_fuzz_corpus replays the seed
// corpus and every input that once failed through the same entries in the normal build, so
// a fixed fault stays fixed under the sanitizers too.
//
// An entry returns 0, or -1 for an input it does not take (libFuzzer then leaves it out of
// the corpus). A broken property of the reader aborts through fuzzCheck, which libFuzzer
// reports as a crash with the input that caused it.

#include <cstddef>
#include <cstdint>

namespace ParlonFuzz {

using Entry = int (*)(const std::uint8_t *data, std::size_t size);

struct Target
{
    const char *name; // also the folder of its corpus: corpus/<name>, regressions/<name>
    Entry entry;
};

int answerFields(const std::uint8_t *data, std::size_t size);
int pageScraper(const std::uint8_t *data, std::size_t size);
int htmlText(const std::uint8_t *data, std::size_t size);
int urlDecoding(const std::uint8_t *data, std::size_t size);
int languageFile(const std::uint8_t *data, std::size_t size);
int consentRecord(const std::uint8_t *data, std::size_t size);
int mediaCommands(const std::uint8_t *data, std::size_t size);
int requestHead(const std::uint8_t *data, std::size_t size);

inline constexpr Target targets[] = {
    {"answer_fields", answerFields}, {"page_scraper", pageScraper},     {"html_text", htmlText},
    {"url_decoding", urlDecoding},   {"language_file", languageFile},   {"consent_record", consentRecord},
    {"media_commands", mediaCommands}, {"request_head", requestHead},
};

// Aborts with the broken property's text when it does not hold.
void fuzzCheck(bool holds, const char *property);

} // namespace ParlonFuzz
