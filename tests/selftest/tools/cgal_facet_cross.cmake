# The CGAL reference program of the test suite's facet-pair cases, built
# optimised and without the sanitizers: it is an outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_facet_cross ${CMAKE_CURRENT_LIST_DIR}/cgal_facet_cross.cpp)
set_property(TARGET cgal_facet_cross PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_facet_cross PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_facet_cross PRIVATE CGAL::CGAL)
add_dependencies(selftest_tests cgal_facet_cross)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_facet_cross)
