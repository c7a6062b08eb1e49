# CGAL's Polygon_mesh_slicer (header only) cuts the same mesh for comparison.
find_package(CGAL REQUIRED)
target_link_libraries(bench_plane_sections PRIVATE CGAL::CGAL)
