# FCL's BVH collision (Debian's libfcl-dev) and CGAL's AABB tree (header
# only) test the same poses for comparison.
find_package(fcl REQUIRED)
find_package(CGAL REQUIRED)
target_link_libraries(bench_placement_collisions PRIVATE fcl CGAL::CGAL)
