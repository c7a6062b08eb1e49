# The CGAL reference program of the printer-support tests (whether two
# triangle soups meet), built optimised and without the sanitizers: it is an
# outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_soups_meet ${CMAKE_CURRENT_LIST_DIR}/cgal_soups_meet.cpp)
set_property(TARGET cgal_soups_meet PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_soups_meet PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_soups_meet PRIVATE CGAL::CGAL)
add_dependencies(meshops_tests cgal_soups_meet)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_soups_meet)
