# Links a bench to CGAL and Open3D, for the benches that set both beside our
# own code on the same points.
function(wb_bench_with_cgal_open3d _target)
  # CGAL's package file puts its own module path in place; ours stays.
  set(_module_path ${CMAKE_MODULE_PATH})
  find_package(CGAL REQUIRED)
  set(CMAKE_MODULE_PATH ${_module_path})
  # Debian's Open3D package names Eigen's target without finding it.
  find_package(Eigen3 REQUIRED NO_MODULE)
  find_package(Open3D REQUIRED)
  target_link_libraries(${_target} PRIVATE CGAL::CGAL Open3D::Open3D)
endfunction()
