# The CGAL reference program of the triangulation tests (self-intersection
# of a mesh), built optimised and without the sanitizers: it is an outside
# tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_surface_check ${CMAKE_CURRENT_LIST_DIR}/cgal_surface_check.cpp)
set_property(TARGET cgal_surface_check PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_surface_check PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_surface_check PRIVATE CGAL::CGAL)
add_dependencies(meshops_tests cgal_surface_check)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_surface_check)
