# CGAL's efficient RANSAC (header only) finds the spheres of the same scan.
find_package(CGAL REQUIRED)
target_link_libraries(bench_sphere_extraction PRIVATE CGAL::CGAL)
