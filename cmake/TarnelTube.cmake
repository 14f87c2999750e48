# Build helpers shared by every folder.

# JUCE module options. The shared-code library, both deliverables and every
# program that links the library must see the same values.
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

# What a program (test, benchmark, tool) needs to link the shared-code library
# and use JUCE's module headers with the settings the library was built with.
add_library(tt_shared_code INTERFACE)
target_include_directories(tt_shared_code INTERFACE
    $<TARGET_PROPERTY:TarnelTube,INCLUDE_DIRECTORIES>)
target_compile_definitions(tt_shared_code INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
target_link_libraries(tt_shared_code INTERFACE TarnelTube)
