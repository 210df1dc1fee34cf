/*
 * Provides FUZZ_CHECK, which prints the failed condition's text and line to stderr and then
 * aborts, so the fuzzing engine records the input as a crash.
 */
#pragma once

#include <cstdio>
#include <cstdlib>

/* The do/while(false) wrapper makes the macro a single statement that is safe under an unbraced
   if/else. */
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
