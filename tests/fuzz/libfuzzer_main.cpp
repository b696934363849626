// SPDX-License-Identifier: MIT
// The libFuzzer entry points of one target; PARLON_FUZZ_ENTRY names its function in
// fuzz_targets.h. Some readers (the media commands) need an application object, so one is
// made before the first input.
#include "fuzz_targets.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return ParlonFuzz::PARLON_FUZZ_ENTRY(data, size);
}
