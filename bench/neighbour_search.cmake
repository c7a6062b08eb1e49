# CGAL's AABB tree (header only) and Open3D's RaycastingScene answer the same
# closest-facet queries, nanoflann the radius queries; the native mesh
# library is copied beside the program, where the binding opens it.
find_package(CGAL REQUIRED)
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
find_path(NANOFLANN_INCLUDE_DIR nanoflann.hpp REQUIRED)
target_include_directories(bench_neighbour_search SYSTEM PRIVATE ${NANOFLANN_INCLUDE_DIR})
target_link_libraries(bench_neighbour_search PRIVATE CGAL::CGAL Open3D::Open3D)
add_dependencies(bench_neighbour_search zeVarOdi)
add_custom_command(TARGET bench_neighbour_search POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeVarOdi>
                           $<TARGET_FILE_DIR:bench_neighbour_search>/)
