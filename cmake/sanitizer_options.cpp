// SPDX-License-Identifier: MIT
// The options every sanitized program of this project starts with; ASAN_OPTIONS and
// UBSAN_OPTIONS add to them or override them. Linked into each program (not the libraries)
// of a PARLON_SANITIZE or PARLON_FUZZ build. The runtime may call these before it is set up,
// so they are not instrumented.

#define PARLON_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default"), no_sanitize("address", "undefined")))

// intercept_tls_get_addr=0: the runtime of this toolchain (GCC 12, clang 14) takes a dynamic
// TLS block that happens to start 16 bytes into a page for an old glibc layout with a
// header before it, and records the two words there as the block's address and size. Our
// glibc has no such header, so the range is garbage, and LeakSanitizer's tracer dies scanning
// it when the program exits ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal
// error", a non-zero exit status). Where a block lands depends on the allocation order, so it
// strikes some builds and runs and not others; parlon-service, which creates threads after
// loading modules with thread-local data, is where it was seen. Leaving dynamic TLS out of the
// leak scan keeps leak detection everywhere else.
PARLON_SANITIZER_HOOK const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

PARLON_SANITIZER_HOOK const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
