// Invariant checks of the fuzz targets: a broken one is reported and ends the
// run as a crash, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QV_FUZZ_CHECK(condition, what)                                                  \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "fuzz invariant broken: %s (%s)\n", what, #condition); \
            std::abort();                                                               \
        }                                                                               \
    } while (false)
