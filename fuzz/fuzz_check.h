#pragma once
// A harness's property check: on failure it says what and aborts, so libFuzzer and the test
// driver both stop at the input and keep it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, what)                                                         \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #cond); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
