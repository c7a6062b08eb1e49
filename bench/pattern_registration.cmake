# Open3D's point-to-plane ICP on the same scans.
find_package(Open3D REQUIRED)
target_link_libraries(bench_pattern_registration PRIVATE Open3D::Open3D)
