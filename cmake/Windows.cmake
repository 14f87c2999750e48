# Everything that differs when the project is cross-built for 64-bit Windows
# (cmake/mingw-w64-x86_64.cmake). Included before JUCE is looked for.

# Release only: binutils takes minutes per link of unoptimised JUCE objects.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    message(FATAL_ERROR "The Windows build is Release only (CMAKE_BUILD_TYPE=Release)")
endif()

# At -O3 GCC 12 takes JUCE 7.0.5's ListenerList, which keeps a local
# iterator's address only while the loop runs, for a dangling pointer.
set(TT_PLATFORM_WARNING_FLAGS -Wno-dangling-pointer)

# The toolchain's find-root rules hide the build machine's JUCE package.
set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "JUCE's CMake package")

# Debian's JUCE uses the system's libpng and libjpeg; for Windows they are
# static builds of Debian's sources (tools/windows/image-libs.sh).
set(TT_WINDOWS_IMAGE_LIBS "${CMAKE_BINARY_DIR}/../windows-deps/prefix" CACHE PATH
    "Prefix holding static Windows libpng and libjpeg")
foreach(file include/png.h include/jpeglib.h include/jpegint.h lib/libpng16.a lib/libjpeg.a)
    if(NOT EXISTS "${TT_WINDOWS_IMAGE_LIBS}/${file}")
        message(FATAL_ERROR "${TT_WINDOWS_IMAGE_LIBS}/${file} is missing: run tools/windows/image-libs.sh")
    endif()
endforeach()

# JUCE options and libraries for every JUCE copy in the build (the shared
# code and the test host); tt_juce_config links this.
add_library(tt_windows INTERFACE)
target_compile_definitions(tt_windows INTERFACE
    JUCE_ASIO=0
    JUCE_WASAPI=1
    JUCE_DIRECTSOUND=1
    JUCE_JACK=0)
target_include_directories(tt_windows SYSTEM INTERFACE "${TT_WINDOWS_IMAGE_LIBS}/include")
target_link_libraries(tt_windows INTERFACE
    "${TT_WINDOWS_IMAGE_LIBS}/lib/libpng16.a"
    "${TT_WINDOWS_IMAGE_LIBS}/lib/libjpeg.a"
    z)

# The test programs: GoogleTest built from Debian's sources with this
# compiler, and POSIX bits the tests use, in tests/windows/posix.
function(tt_windows_test_support)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
    endif()

    add_library(tt_windows_posix INTERFACE)
    target_include_directories(tt_windows_posix INTERFACE "${PROJECT_SOURCE_DIR}/tests/windows/posix")
    target_compile_options(tt_windows_posix INTERFACE
        -include "${PROJECT_SOURCE_DIR}/tests/windows/posix/posix_env.h")
    target_link_libraries(tt_windows_posix INTERFACE ws2_32)
endfunction()
