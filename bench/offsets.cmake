# OpenVDB's mesh-to-level-set and volume-to-mesh make the same offset from a
# narrow band, CGAL's alpha wrap with an offset the outward one; CGAL's AABB
# tree measures every result's distance to the input. OpenVDB's find module
# asks for Boost parts the library does not need here, so the library is
# named directly.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_library(IMATH_LIBRARY Imath-3_1 REQUIRED)
find_package(TBB REQUIRED)
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
target_link_libraries(bench_offsets PRIVATE ${OPENVDB_LIBRARY} ${IMATH_LIBRARY} TBB::tbb CGAL::CGAL)
