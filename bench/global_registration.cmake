# Open3D's RANSAC and Fast Global Registration on FPFH features, and its
# point-to-plane ICP as the refinement of every method.
find_package(Open3D REQUIRED)
target_link_libraries(bench_global_registration PRIVATE Open3D::Open3D)
