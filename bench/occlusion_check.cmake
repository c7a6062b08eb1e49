# Embree casts the same sight lines (Debian's libembree-dev); the scan comes
# from the simulator through the tests' client.
find_package(embree 3 REQUIRED)
target_link_libraries(bench_occlusion_check PRIVATE embree)
target_include_directories(bench_occlusion_check PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_occlusion_check scanserver-sim)
target_compile_definitions(bench_occlusion_check PRIVATE WB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                         WB_SIMULATOR="$<TARGET_FILE:scanserver-sim>")
