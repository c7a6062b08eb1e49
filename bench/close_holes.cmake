# CGAL's hole filling with its Eigen-based fairing, and its AABB tree for the
# deviations of both sides.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_link_libraries(bench_close_holes PRIVATE CGAL::CGAL Eigen3::Eigen)
target_compile_definitions(bench_close_holes PRIVATE CGAL_EIGEN3_ENABLED)
