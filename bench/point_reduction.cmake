# CGAL's point-set processing (header only) reduces the same scan for
# comparison; its eigen solver comes from Eigen.
find_package(CGAL REQUIRED)
find_package(Eigen3 3.1.0 REQUIRED NO_MODULE)
target_link_libraries(bench_point_reduction PRIVATE CGAL::CGAL Eigen3::Eigen)
