# The CGAL reference program of the cavity cut tests (the volumes of the
# corefinement booleans of two meshes), built optimised and without the
# sanitizers: it is an outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_boolean ${CMAKE_CURRENT_LIST_DIR}/cgal_boolean.cpp)
set_property(TARGET cgal_boolean PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_boolean PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_boolean PRIVATE CGAL::CGAL)
add_dependencies(meshops_tests cgal_boolean)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_boolean)
