# nanoflann's k-d tree (header only) answers the same closest-point queries
# for comparison.
find_path(NANOFLANN_INCLUDE_DIR nanoflann.hpp REQUIRED)
target_include_directories(bench_search SYSTEM PRIVATE ${NANOFLANN_INCLUDE_DIR})
