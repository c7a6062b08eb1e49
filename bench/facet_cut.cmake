# CGAL's Polygon_mesh_processing::clip (header only) cuts the same mesh for comparison.
find_package(CGAL REQUIRED)
target_link_libraries(bench_facet_cut PRIVATE CGAL::CGAL)
