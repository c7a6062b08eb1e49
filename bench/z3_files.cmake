# OpenCTM, Draco and zlib code the same mesh for comparison.
find_package(draco REQUIRED)
target_link_libraries(bench_z3_files PRIVATE draco::draco openctm z)
