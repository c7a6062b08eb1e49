# Eigen (header only) applies the composed scanner-to-object matrices for
# comparison.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(bench_calibration_maps PRIVATE Eigen3::Eigen)
