// Stands in for the image library's choice of vector units for its row loops.
// SPDX-License-Identifier: MIT
#pragma once

// The row loops are plain C++ that the compiler vectorises. Where the toolchain can pick the
// instruction set at load time (GCC, x86-64 Linux), a loop marked QUORREL_VECTOR_CLONES is built
// for the wider vector units too and the best one the processor has is used.
// QUORREL_SCALAR_ONLY builds the plain code alone, which the tests hold the vector code against.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && !defined(QUORREL_SCALAR_ONLY)
#define QUORREL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define QUORREL_VECTOR_CLONES
#endif
