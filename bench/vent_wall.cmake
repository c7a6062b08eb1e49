# OpenVDB's mesh-to-level-set and volume-to-mesh make the same wall; CGAL's
# AABB tree measures both against the exact offset. The vent run takes the
# vent tests' shapes (tests/hearing/features/VentFixtures.h and what it
# includes from tests/). OpenVDB's find module asks for Boost parts the
# library does not need here, so the library is named directly.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_library(IMATH_LIBRARY Imath-3_1 REQUIRED)
find_package(TBB REQUIRED)
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
target_include_directories(bench_vent_wall PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_vent_wall PRIVATE ${OPENVDB_LIBRARY} ${IMATH_LIBRARY} TBB::tbb CGAL::CGAL)
