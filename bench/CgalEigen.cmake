# Links a bench to CGAL with its Eigen-based solvers (fairing, for one), so
# that the benches that compare against them find both the same way.
function(wb_bench_with_cgal_eigen _target)
  # CGAL's package file puts its own module path in place; ours stays.
  set(_module_path ${CMAKE_MODULE_PATH})
  find_package(CGAL REQUIRED)
  set(CMAKE_MODULE_PATH ${_module_path})
  find_package(Eigen3 3.3 REQUIRED NO_MODULE)
  target_link_libraries(${_target} PRIVATE CGAL::CGAL Eigen3::Eigen)
  target_compile_definitions(${_target} PRIVATE CGAL_EIGEN3_ENABLED)
endfunction()
