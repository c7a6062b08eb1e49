# Open3D's screened Poisson, ball pivoting and distances on the same
# points; the scan comes from the simulator through the tests' client.
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_scan_containers PRIVATE Open3D::Open3D)
include(${CMAKE_CURRENT_SOURCE_DIR}/SimulatorScan.cmake)
wb_bench_with_simulator(bench_scan_containers)
# CGAL's approximate Hausdorff distance, as the end-to-end test measures it.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalEigen.cmake)
wb_bench_with_cgal_eigen(bench_scan_containers)
