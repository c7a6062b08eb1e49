# CGAL's Polygon_mesh_slicer (header only) cuts the planes the trace used.
find_package(CGAL REQUIRED)
target_link_libraries(bench_ear_channel PRIVATE CGAL::CGAL)
