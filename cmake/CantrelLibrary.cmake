# The plug-in target's shared-code static library holds all of the program's own code and the JUCE
# modules, compiled once. The format targets (Standalone, LV2, VST3) are thin wrappers that JUCE
# links on top of it, and the tests and benchmarks link the same library through cantrel_library.

juce_add_plugin(Cantrel
    PRODUCT_NAME "Cantrel"
    COMPANY_NAME "Oskvar"
    PLUGIN_MANUFACTURER_CODE Oskv
    PLUGIN_CODE Cntr
    VERSION 0.1.1
    FORMATS Standalone LV2 VST3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    LV2URI "urn:oskvar:cantrel"
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE CANTREL_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/model/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)

target_sources(Cantrel PRIVATE ${CANTREL_SOURCES})
target_include_directories(Cantrel PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# The program's own code builds without warnings and keeps the arithmetic order as written. Its
# lane functions are always inlined into callers built for their lane width, so no vector crosses
# a call and gcc's note on the ABI of 32-byte vector arguments does not apply.
set(CANTREL_OWN_FLAGS -Wall -Wextra -Wno-psabi -ffp-contract=off)
set_source_files_properties(${CANTREL_SOURCES} PROPERTIES COMPILE_OPTIONS "${CANTREL_OWN_FLAGS}")

target_compile_definitions(Cantrel
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        "JucePlugin_LV2URI=\"urn:oskvar:cantrel\""
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

include(${CMAKE_CURRENT_LIST_DIR}/CantrelResources.cmake)

target_link_libraries(Cantrel
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        CantrelBinaryData
        juce::juce_recommended_config_flags)

# What a test or benchmark links: the library plus the include paths and definitions its sources
# were compiled with, so that they see the JUCE modules exactly as the library does.
add_library(cantrel_library INTERFACE)
target_link_libraries(cantrel_library INTERFACE Cantrel)
target_include_directories(cantrel_library INTERFACE $<TARGET_PROPERTY:Cantrel,INCLUDE_DIRECTORIES>)
target_compile_definitions(cantrel_library INTERFACE $<TARGET_PROPERTY:Cantrel,COMPILE_DEFINITIONS>)
target_compile_options(cantrel_library INTERFACE -ffp-contract=off)
