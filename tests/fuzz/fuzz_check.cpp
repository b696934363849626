// SPDX-License-Identifier: MIT
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

namespace ParlonFuzz {

void fuzzCheck(bool holds, const char *property)
{
    if (holds)
        return;
    // Names the broken property on stderr before aborting, so the crash report says which check
    // failed.
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

} // namespace ParlonFuzz
