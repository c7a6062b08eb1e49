# The maker of the shared test last's files (VRML with the named curves, PTA
# and ASC point clouds) for the end-to-end tests of the last editions: our
# own code, built like the tests, from the fixture header they share.
add_executable(last_fixture_maker ${CMAKE_CURRENT_LIST_DIR}/last_fixture_maker.cpp $<TARGET_OBJECTS:formats>)
target_include_directories(last_fixture_maker PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(last_fixture_maker PRIVATE formats)
target_compile_options(last_fixture_maker PRIVATE ${WB_TEST_COMPILE_OPTIONS})
add_dependencies(lasts_tests last_fixture_maker)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS last_fixture_maker)
