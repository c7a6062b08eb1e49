# Open3D's triangle-mesh transform, run on the same mesh for comparison.
find_package(Open3D REQUIRED)
target_link_libraries(bench_transform_rebuild PRIVATE Open3D::Open3D)
