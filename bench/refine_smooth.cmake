# OpenMesh's Loop subdivider and Open3D's subdivision and Taubin filter, run
# on the same triangles.
find_package(OpenMesh REQUIRED)
find_package(Open3D REQUIRED)
target_link_libraries(bench_refine_smooth PRIVATE OpenMeshCore Open3D::Open3D)
