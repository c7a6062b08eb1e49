# CGAL's hole filling with its Eigen-based fairing, and its AABB tree for the
# deviations of both sides.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalEigen.cmake)
wb_bench_with_cgal_eigen(bench_close_holes)
