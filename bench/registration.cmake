# Open3D's point-to-plane and point-to-point ICP on the same scans.
find_package(Open3D REQUIRED)
target_link_libraries(bench_registration PRIVATE Open3D::Open3D)
