# assimp's importer loads the same mesh for comparison (from X3D, since the
# packaged assimp reads no VRML 2.0); tovrmlx3d is run as a program.
find_package(assimp REQUIRED)
target_link_libraries(bench_vrml_files PRIVATE assimp::assimp)
