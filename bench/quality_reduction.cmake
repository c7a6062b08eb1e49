# CGAL's grid simplification and Open3D's voxel reduction of the same points.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalOpen3d.cmake)
wb_bench_with_cgal_open3d(bench_quality_reduction)
