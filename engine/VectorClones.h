#pragma once

// Marks a free function whose sample loop vectorises: GCC builds it twice, for
// AVX2 and for the baseline, and the loader picks one for the machine.
// Without FMA both give the same results. (On a template or a member function
// the attribute is less reliable.) The loader's pick is an ELF ifunc, which
// Windows' PE format lacks: there the baseline is built alone.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(_WIN32)
 #define TT_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define TT_VECTOR_CLONES
#endif
