# CGAL's efficient RANSAC, the reference program of the plane-extraction
# tests, built optimised and without the sanitizers: it is an outside tool,
# not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_planes ${CMAKE_CURRENT_LIST_DIR}/cgal_planes.cpp)
set_property(TARGET cgal_planes PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_planes PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_planes PRIVATE CGAL::CGAL Eigen3::Eigen)
# The normal estimation needs CGAL's Eigen solvers.
target_compile_definitions(cgal_planes PRIVATE CGAL_EIGEN3_ENABLED)
add_dependencies(meshops_tests cgal_planes)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_planes)
