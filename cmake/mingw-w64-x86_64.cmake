# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the -posix
# variants: JUCE needs std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TT_MINGW}-windres)

# Libraries and headers only from the target's tree; programs from the build
# machine; packages from both, so the build machine's JUCE package is found.
set(CMAKE_FIND_ROOT_PATH /usr/${TT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The compiler's runtime linked in, so the binaries need only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
