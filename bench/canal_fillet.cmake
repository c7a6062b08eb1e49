# CGAL's hole filling with its Eigen-based fairing fills the same wall cut's
# rim as the canal fillet's loft.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalEigen.cmake)
wb_bench_with_cgal_eigen(bench_canal_fillet)
