# The editor's background picture, compiled in as BinaryData::bg_jpg. The picture is made by
# resources/make_background.cpp and kept in the repository; build the target cantrel_background
# (needs libjpeg) to write it anew. A changed picture re-runs the configuration, which is what
# makes JUCE encode it again.
juce_add_binary_data(CantrelBinaryData SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/bg.jpg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/bg.jpg)

find_package(JPEG QUIET)
if(JPEG_FOUND)
    add_executable(cantrel_make_background EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/resources/make_background.cpp)
    target_link_libraries(cantrel_make_background PRIVATE JPEG::JPEG)
    target_compile_options(cantrel_make_background PRIVATE -Wall -Wextra)
    add_custom_target(cantrel_background
        COMMAND cantrel_make_background ${CMAKE_CURRENT_SOURCE_DIR}/resources/bg.jpg
        COMMENT "Writing resources/bg.jpg"
        VERBATIM)
endif()
