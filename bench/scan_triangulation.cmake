# Open3D's ball pivoting and distances and CGAL's advancing-front
# reconstruction on the same points; the scan comes from the simulator
# through the tests' client.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalOpen3d.cmake)
wb_bench_with_cgal_open3d(bench_scan_triangulation)
include(${CMAKE_CURRENT_SOURCE_DIR}/SimulatorScan.cmake)
wb_bench_with_simulator(bench_scan_triangulation)
