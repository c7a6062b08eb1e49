# CGAL's Polygon_mesh_processing::self_intersections (header only) searches the same mesh for comparison.
find_package(CGAL REQUIRED)
target_link_libraries(bench_booleans PRIVATE CGAL::CGAL)
