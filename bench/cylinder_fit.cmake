# PCL's RANSAC cylinder segmentation with normals on the same points. Its
# libraries are linked by file (its targets bring VTK and a second Qt).
find_package(PCL REQUIRED COMPONENTS common sample_consensus segmentation)
set(_pcl_includes ${PCL_SEGMENTATION_INCLUDE_DIRS})
list(REMOVE_DUPLICATES _pcl_includes)
list(REMOVE_ITEM _pcl_includes /usr/include)
target_include_directories(bench_cylinder_fit SYSTEM PRIVATE ${_pcl_includes})
target_link_libraries(bench_cylinder_fit PRIVATE ${PCL_SEGMENTATION_LIBRARY} ${PCL_SAMPLE_CONSENSUS_LIBRARY}
                      ${PCL_COMMON_LIBRARY})
