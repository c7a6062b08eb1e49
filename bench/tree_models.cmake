# OpenMesh builds the peer meshes from the same triangles.
find_package(OpenMesh REQUIRED)
target_link_libraries(bench_tree_models PRIVATE OpenMeshCore)
