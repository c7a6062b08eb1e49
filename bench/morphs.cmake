# Open3D's RaycastingScene measures the result's distance to the target and
# CGAL's does_self_intersect (header only) checks the result for crossings.
find_package(CGAL REQUIRED)
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_morphs PRIVATE CGAL::CGAL Open3D::Open3D)
