# CGAL's Polygon_mesh_processing::self_intersections and corefinement
# (header only) search and combine the same meshes for comparison.
find_package(CGAL REQUIRED)
target_link_libraries(bench_booleans PRIVATE CGAL::CGAL)
