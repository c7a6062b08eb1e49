# CGAL's advancing front, WLOP and grid simplification, Open3D's ball
# pivoting and distances; the scan comes from the simulator through the
# tests' client.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalOpen3d.cmake)
wb_bench_with_cgal_open3d(bench_surface_meshing)
include(${CMAKE_CURRENT_SOURCE_DIR}/SimulatorScan.cmake)
wb_bench_with_simulator(bench_surface_meshing)
