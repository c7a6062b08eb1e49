# The reference measures of a last file for the end-to-end tests of the last
# editions: the last-measure list run on the file as the program reads it.
add_executable(last_measures ${CMAKE_CURRENT_LIST_DIR}/last_measures.cpp $<TARGET_OBJECTS:lasts>)
target_include_directories(last_measures PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(last_measures PRIVATE lasts)
target_compile_options(last_measures PRIVATE ${WB_TEST_COMPILE_OPTIONS})
add_dependencies(lasts_tests last_measures)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS last_measures)
