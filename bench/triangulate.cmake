# CGAL's advancing-front reconstruction and grid simplification, Open3D's
# ball pivoting, voxel reduction and distances, run on the same points.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalOpen3d.cmake)
wb_bench_with_cgal_open3d(bench_triangulate)
