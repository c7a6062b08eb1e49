# CGAL's advancing front, WLOP and grid simplification, Open3D's ball
# pivoting and distances; the scan comes from the simulator through the
# tests' client.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
# Debian's Open3D package names Eigen's target without finding it.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
target_link_libraries(bench_surface_meshing PRIVATE CGAL::CGAL Open3D::Open3D)
include(${CMAKE_CURRENT_SOURCE_DIR}/SimulatorScan.cmake)
wb_bench_with_simulator(bench_surface_meshing)
