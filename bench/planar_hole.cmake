# CGAL's 2-D constrained Delaunay mesher on the same rim polygon.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
target_link_libraries(bench_planar_hole PRIVATE CGAL::CGAL)
