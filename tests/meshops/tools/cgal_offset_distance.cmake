# The CGAL reference program of the offset tests (distances of a result's
# vertices to the input surface through an AABB tree), built optimised and
# without the sanitizers: it is an outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_offset_distance ${CMAKE_CURRENT_LIST_DIR}/cgal_offset_distance.cpp)
set_property(TARGET cgal_offset_distance PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_offset_distance PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_offset_distance PRIVATE CGAL::CGAL)
add_dependencies(meshops_tests cgal_offset_distance)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_offset_distance)
