# assimp's importer and Open3D's reader load the same file for comparison.
find_package(assimp REQUIRED)
find_package(Open3D REQUIRED)
target_link_libraries(bench_ply_files PRIVATE assimp::assimp Open3D::Open3D)
