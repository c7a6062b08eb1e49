# meshoptimizer's simplifier, OpenMesh's quadric decimater and CGAL's AABB
# tree (for the distances to the input), run on the same triangles.
find_package(meshoptimizer REQUIRED)
find_package(OpenMesh REQUIRED)
# CGAL puts its own find modules (one of them for OpenMesh) on the module
# path; later benches must not pick them up.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
target_link_libraries(bench_decimate PRIVATE meshoptimizer::meshoptimizer OpenMeshCore OpenMeshTools CGAL::CGAL)
