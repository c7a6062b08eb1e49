# Open3D's RaycastingScene answers the same closest-point queries.
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_feature_align PRIVATE Open3D::Open3D)
