# The standards of the compare-with-standard end-to-end test: the shared
# test last's heel-plane profile, moved away, as the standard files the
# batch run opens.
add_executable(std_compare_standards ${CMAKE_CURRENT_LIST_DIR}/std_compare_standards.cpp $<TARGET_OBJECTS:lasts>)
target_include_directories(std_compare_standards PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(std_compare_standards PRIVATE lasts)
target_compile_options(std_compare_standards PRIVATE ${WB_TEST_COMPILE_OPTIONS})
add_dependencies(lasts_tests std_compare_standards)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS std_compare_standards)
