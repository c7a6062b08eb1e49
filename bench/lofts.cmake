# CGAL's refine and fair bridge the same rims with a plain strip.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalEigen.cmake)
wb_bench_with_cgal_eigen(bench_lofts)
