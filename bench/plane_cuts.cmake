# CGAL's clip and AABB tree (header only) and Open3D's RaycastingScene do the
# same work for comparison.
find_package(CGAL REQUIRED)
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_plane_cuts PRIVATE CGAL::CGAL Open3D::Open3D)
