# Open3D's point-to-plane and point-to-point ICP and PCL's ICP with normals
# on the same scans. PCL's libraries are linked by file: its targets bring
# VTK and with it a second Qt into the program, which none of them needs.
find_package(Open3D REQUIRED)
find_package(PCL REQUIRED COMPONENTS common kdtree search registration)
set(_pcl_includes ${PCL_REGISTRATION_INCLUDE_DIRS})
list(REMOVE_DUPLICATES _pcl_includes)
# The compiler's own include folder must not turn into a system folder again.
list(REMOVE_ITEM _pcl_includes /usr/include)
target_include_directories(bench_registration SYSTEM PRIVATE ${_pcl_includes})
target_link_libraries(bench_registration PRIVATE Open3D::Open3D ${PCL_REGISTRATION_LIBRARY} ${PCL_SEARCH_LIBRARY}
                      ${PCL_KDTREE_LIBRARY} ${PCL_COMMON_LIBRARY})
