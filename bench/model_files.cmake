# admesh's library and assimp's importer read the same file for comparison.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WB_ADMESH REQUIRED IMPORTED_TARGET libadmesh)
find_package(assimp REQUIRED)
target_link_libraries(bench_model_files PRIVATE PkgConfig::WB_ADMESH assimp::assimp)
