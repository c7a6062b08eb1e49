# The CGAL reference program of the collision tests (the crossing facet
# pairs of a mesh), built optimised and without the sanitizers: it is an
# outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_self_pairs ${CMAKE_CURRENT_LIST_DIR}/cgal_self_pairs.cpp)
set_property(TARGET cgal_self_pairs PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_self_pairs PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_self_pairs PRIVATE CGAL::CGAL)
add_dependencies(meshops_tests cgal_self_pairs)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_self_pairs)
