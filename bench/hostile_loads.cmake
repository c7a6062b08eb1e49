# The JPEG is made from the picture the picture tests use.
target_compile_definitions(bench_hostile_loads PRIVATE WB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
