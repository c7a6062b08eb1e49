# CGAL's Polygon_mesh_slicer (header only) slices the same offset, Embree
# (Debian's libembree-dev) casts the same rays.
find_package(CGAL REQUIRED)
find_package(embree 3 REQUIRED)
target_link_libraries(bench_milling_layers PRIVATE CGAL::CGAL embree)
