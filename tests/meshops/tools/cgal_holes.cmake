# The CGAL reference program of the hole-closing tests, built optimised and
# without the sanitizers: it is an outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_holes ${CMAKE_CURRENT_LIST_DIR}/cgal_holes.cpp)
set_property(TARGET cgal_holes PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_holes PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_holes PRIVATE CGAL::CGAL Eigen3::Eigen)
# The fairing needs CGAL's Eigen solvers.
target_compile_definitions(cgal_holes PRIVATE CGAL_EIGEN3_ENABLED)
add_dependencies(meshops_tests cgal_holes)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_holes)
