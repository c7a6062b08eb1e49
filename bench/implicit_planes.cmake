# OpenVDB's volume-to-mesh polygonises the same implicit function, Open3D's
# plane segmentation and DBSCAN clustering work on the same scan. OpenVDB's
# own find module asks for Boost parts the library does not need here, so
# the library is named directly.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_library(IMATH_LIBRARY Imath-3_1 REQUIRED)
find_package(TBB REQUIRED)
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_implicit_planes PRIVATE ${OPENVDB_LIBRARY} ${IMATH_LIBRARY} TBB::tbb Open3D::Open3D)
