# Open3D's triangle-mesh removal filters, run on the same triangles for
# comparison.
find_package(Open3D REQUIRED)
target_link_libraries(bench_mesh_checks PRIVATE Open3D::Open3D)
