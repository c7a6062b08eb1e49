# Open3D's KD-tree radius neighbourhoods, covariances and normals on the
# same last cloud.
include(${CMAKE_CURRENT_SOURCE_DIR}/CgalOpen3d.cmake)
wb_bench_with_cgal_open3d(bench_last_curves)
