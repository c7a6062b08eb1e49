# OpenVDB's level-set opening (erode, then dilate by the radius) rounds the
# same rim. Its find module asks for Boost parts the library does not need
# here, so the library is named directly.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_library(IMATH_LIBRARY Imath-3_1 REQUIRED)
find_package(TBB REQUIRED)
target_link_libraries(bench_fillets PRIVATE ${OPENVDB_LIBRARY} ${IMATH_LIBRARY} TBB::tbb)
