# Open3D's RaycastingScene answers the closest-point queries of the band points.
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_last_combine PRIVATE Open3D::Open3D)
