# The half-edge mesh of OpenMesh, built from the same triangles for comparison.
find_package(OpenMesh REQUIRED)
target_link_libraries(bench_model_links PRIVATE OpenMeshCore)
