# Open3D's ball pivoting and manifold tests and CGAL's advancing-front
# reconstruction on the same points.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalOpen3d.cmake)
wb_bench_with_cgal_open3d(bench_projection_triangulation)
