# The CGAL reference program of the centre-line tests (mean-curvature-flow
# skeleton, which needs Eigen), built optimised and without the sanitizers:
# it is an outside tool, not our code.
if(TARGET tools_tests)
  set(_module_path ${CMAKE_MODULE_PATH})
  find_package(CGAL REQUIRED)
  find_package(Eigen3 3.1.0 REQUIRED)
  include(CGAL_Eigen3_support)
  set(CMAKE_MODULE_PATH ${_module_path})
  add_executable(cgal_skeleton ${CMAKE_CURRENT_LIST_DIR}/cgal_skeleton.cpp)
  set_property(TARGET cgal_skeleton PROPERTY COMPILE_OPTIONS -O2)
  set_property(TARGET cgal_skeleton PROPERTY LINK_OPTIONS "")
  target_link_libraries(cgal_skeleton PRIVATE CGAL::CGAL CGAL::Eigen3_support)
  add_dependencies(tools_tests cgal_skeleton)
  set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_skeleton)
endif()
