# Open3D's pairwise ICP and pose-graph optimisation on the same views; the
# scan comes from the simulator through the tests' client.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_subscan_alignment PRIVATE Open3D::Open3D)
include(${CMAKE_CURRENT_SOURCE_DIR}/SimulatorScan.cmake)
wb_bench_with_simulator(bench_subscan_alignment)
