# Build helpers shared by every folder.

# JUCE module options. JUCE's modules (tt_juce), both deliverables and every
# program that links them must see the same values.
add_library(tt_juce_config INTERFACE)
target_compile_definitions(tt_juce_config INTERFACE
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
if(WIN32)
    target_link_libraries(tt_juce_config INTERFACE tt_windows)
else()
    target_compile_definitions(tt_juce_config INTERFACE JUCE_USE_CURL=1 JUCE_JACK=1)
endif()

# Warnings for our own sources only; JUCE's module sources keep their own.
set(TT_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual ${TT_PLATFORM_WARNING_FLAGS})
if(TT_WERROR)
    list(APPEND TT_WARNING_FLAGS -Werror)
endif()

# tt_warn_sources(<target> <files...>): our warning set on our own files that
# <target> compiles (a target can hold JUCE's module sources too, which keep
# their own). Appended, so per-file options set elsewhere stay whichever line
# comes first; a file that several programs of one folder share gets it once.
function(tt_warn_sources target)
    foreach(file IN LISTS ARGN)
        get_property(warned SOURCE "${file}" TARGET_DIRECTORY ${target} PROPERTY TT_WARNED)
        if(NOT warned)
            set_property(SOURCE "${file}" TARGET_DIRECTORY ${target}
                         APPEND PROPERTY COMPILE_OPTIONS ${TT_WARNING_FLAGS})
            set_property(SOURCE "${file}" TARGET_DIRECTORY ${target} PROPERTY TT_WARNED TRUE)
        endif()
    endforeach()
endfunction()

# tt_add_sources(<target> <files...>): add our own sources with our warning set.
function(tt_add_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    tt_warn_sources(${target} ${ARGN})
endfunction()

# tt_add_library(<name> <files...>): a static library of our own code on
# JUCE's modules. Position-independent and with hidden symbols, as the VST3
# module that links it needs; built with JUCE's recommended options.
function(tt_add_library name)
    add_library(${name} STATIC)
    tt_add_sources(${name} ${ARGN})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC tt_juce PRIVATE juce::juce_recommended_config_flags)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# JUCE's modules, compiled once for the deliverables, the test programs, the
# benchmarks and the tools (the VST3-hosting test program keeps its own copy).
# Whoever links it gets the module headers with the options they were built with.
add_library(tt_juce STATIC)
target_link_libraries(tt_juce
    PUBLIC
        tt_juce_config
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags)
if(NOT WIN32)
    target_link_libraries(tt_juce PRIVATE juce::pkgconfig_JUCE_CURL_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
target_include_directories(tt_juce INTERFACE $<TARGET_PROPERTY:tt_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(tt_juce INTERFACE
    $<FILTER:$<TARGET_GENEX_EVAL:tt_juce,$<TARGET_PROPERTY:tt_juce,COMPILE_DEFINITIONS>>,EXCLUDE,^JucePlugin_>)
set_target_properties(tt_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# tt_patch_module(<module> TARGETS <targets...> PATCHES <patch> <file>...):
# one of JUCE's modules with our patches (each patch file says what it mends
# and why). The module is copied into the build folder and patched there, again
# whenever a patch or a framework file it changes does; each of the module's
# interface targets named (each compiles <target>.cpp of the module) compiles
# the copy in place of the original. PATCHES pairs each patch, in the order
# applied, with the framework file it changes.
function(tt_patch_module module)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;PATCHES")

    get_target_property(modules ${module} INTERFACE_JUCE_MODULE_PATH)
    set(original "${modules}/${module}")
    foreach(target IN LISTS arg_TARGETS)
        get_target_property(sources ${target} INTERFACE_SOURCES)
        set(target_source "${original}/${target}.cpp")
        if(NOT target_source IN_LIST sources)
            message(FATAL_ERROR "JUCE's ${target} no longer compiles ${target_source} "
                                "(it has: ${sources}); the patches in platform/ were made for JUCE 7.0.5's")
        endif()
    endforeach()

    set(copy "${CMAKE_BINARY_DIR}/juce-patched/${module}")
    set(stamp "${copy}.applied")
    set(wanted "${JUCE_VERSION}")
    set(remaining ${arg_PATCHES})
    while(remaining)
        list(POP_FRONT remaining patch changed)
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     "${patch}" "${original}/${changed}")
        file(SHA256 "${patch}" patch_hash)
        file(SHA256 "${original}/${changed}" changed_hash)
        string(APPEND wanted " ${patch_hash} ${changed_hash}")
    endwhile()
    set(applied "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" applied)
    endif()

    set(complete TRUE)
    foreach(target IN LISTS arg_TARGETS)
        if(NOT EXISTS "${copy}/${target}.cpp")
            set(complete FALSE)
        endif()
    endforeach()

    if(NOT applied STREQUAL wanted OR NOT complete)
        find_program(TT_PATCH_PROGRAM patch)
        if(NOT TT_PATCH_PROGRAM)
            message(FATAL_ERROR "'patch' is needed to patch JUCE's ${module} (tools/install-deps.sh installs it)")
        endif()
        file(REMOVE_RECURSE "${copy}" "${stamp}")
        file(COPY "${original}" DESTINATION "${CMAKE_BINARY_DIR}/juce-patched")
        set(remaining ${arg_PATCHES})
        while(remaining)
            list(POP_FRONT remaining patch changed)
            execute_process(
                COMMAND "${TT_PATCH_PROGRAM}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
                        -d "${copy}" -i "${patch}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "${patch} does not apply to ${original} "
                                    "(it was made for JUCE 7.0.5's ${changed}):\n${output}")
            endif()
        endwhile()
        file(WRITE "${stamp}" "${wanted}")
    endif()

    foreach(target IN LISTS arg_TARGETS)
        get_target_property(sources ${target} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${original}/${target}.cpp$" "${copy}/${target}.cpp")
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
    endforeach()
endfunction()

# The message manager's lock, for every program that compiles JUCE's modules.
tt_patch_module(juce_events
    TARGETS juce_events
    PATCHES "${PROJECT_SOURCE_DIR}/platform/juce-7.0.5-message-manager-lock.patch" messages/juce_MessageManager.cpp)

# The VST3 wrapper and the standalone shell.
tt_patch_module(juce_audio_plugin_client
    TARGETS juce_audio_plugin_client_VST3 juce_audio_plugin_client_Standalone
    PATCHES "${PROJECT_SOURCE_DIR}/platform/juce-7.0.5-vst3-wrapper.patch" VST3/juce_VST3_Wrapper.cpp
            "${PROJECT_SOURCE_DIR}/platform/juce-7.0.5-standalone-shell.patch" Standalone/juce_StandaloneFilterWindow.h)
# The fuzzer reads states through the wrapper's own split.
set(TT_VST3_WRAPPER_DIR "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client/VST3")
# The wrappers also name their module by path (<juce_audio_plugin_client/...>):
# their targets must find the copy there first, or they read both copies'
# headers (GCC takes two identical headers for one; clang does not).
set(TT_PATCHED_MODULES_DIR "${CMAKE_BINARY_DIR}/juce-patched")
