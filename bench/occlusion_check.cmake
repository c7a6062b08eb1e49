# Embree casts the same sight lines (Debian's libembree-dev); the scan comes
# from the simulator through the tests' client.
find_package(embree 3 REQUIRED)
target_link_libraries(bench_occlusion_check PRIVATE embree)
include(${CMAKE_CURRENT_SOURCE_DIR}/SimulatorScan.cmake)
wb_bench_with_simulator(bench_occlusion_check)
