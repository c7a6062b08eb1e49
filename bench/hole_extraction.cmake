# PCL's boundary estimation and RANSAC circle fit on the same patch. PCL's
# libraries are linked by file: its targets bring VTK and with it a second
# Qt into the program, which none of them needs.
find_package(PCL REQUIRED COMPONENTS common kdtree search features sample_consensus)
set(_pcl_includes ${PCL_FEATURES_INCLUDE_DIRS} ${PCL_SAMPLE_CONSENSUS_INCLUDE_DIRS})
list(REMOVE_DUPLICATES _pcl_includes)
# The compiler's own include folder must not turn into a system folder again.
list(REMOVE_ITEM _pcl_includes /usr/include)
target_include_directories(bench_hole_extraction SYSTEM PRIVATE ${_pcl_includes})
target_link_libraries(bench_hole_extraction PRIVATE ${PCL_FEATURES_LIBRARY} ${PCL_SAMPLE_CONSENSUS_LIBRARY}
                      ${PCL_SEARCH_LIBRARY} ${PCL_KDTREE_LIBRARY} ${PCL_COMMON_LIBRARY})
