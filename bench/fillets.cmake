# OpenVDB's level-set opening (erode, then dilate by the radius) rounds the
# same rim. Its find module asks for Boost parts the library does not need
# here, so the library is named directly.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_library(IMATH_LIBRARY Imath-3_1 REQUIRED)
find_package(TBB REQUIRED)
target_link_libraries(bench_fillets PRIVATE ${OPENVDB_LIBRARY} ${IMATH_LIBRARY} TBB::tbb)
# Open CASCADE's fillet of the exact cylinder is the reference every result
# is measured against, by CGAL's Hausdorff distance.
include(${CMAKE_SOURCE_DIR}/cmake/OcctFillets.cmake)
wb_link_occt_fillets(bench_fillets)
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
target_link_libraries(bench_fillets PRIVATE CGAL::CGAL)
