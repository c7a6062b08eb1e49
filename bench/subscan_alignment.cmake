# Open3D's pairwise ICP and pose-graph optimisation on the same views; the
# scan comes from the simulator through the tests' client.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_subscan_alignment PRIVATE Open3D::Open3D)
target_include_directories(bench_subscan_alignment PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_subscan_alignment scanserver-sim)
target_compile_definitions(bench_subscan_alignment PRIVATE WB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                           WB_SIMULATOR="$<TARGET_FILE:scanserver-sim>")
