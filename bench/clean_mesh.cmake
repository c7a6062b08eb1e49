# admesh's repair of the same file, for comparison.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WB_ADMESH_REPAIR REQUIRED IMPORTED_TARGET libadmesh)
target_link_libraries(bench_clean_mesh PRIVATE PkgConfig::WB_ADMESH_REPAIR)
