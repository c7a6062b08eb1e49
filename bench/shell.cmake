# OpenVDB's level set of the outer surface, meshed at minus the thickness,
# builds the same inner wall. Its find module asks for Boost parts the
# library does not need here, so the library is named directly.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_library(IMATH_LIBRARY Imath-3_1 REQUIRED)
find_package(TBB REQUIRED)
target_link_libraries(bench_shell PRIVATE ${OPENVDB_LIBRARY} ${IMATH_LIBRARY} TBB::tbb)
