# Open CASCADE's fillet of the exact solid, compared by CGAL's Hausdorff
# distance, as the outside reference of the rolling-ball fillet tests; built
# optimised and without the sanitizers: it is an outside tool, not our code.
# Only the modelling libraries it uses are named (the package file asks for
# every module's files).
if(TARGET tools_tests)
  set(_module_path ${CMAKE_MODULE_PATH})
  find_package(CGAL REQUIRED)
  set(CMAKE_MODULE_PATH ${_module_path})
  add_executable(occt_fillet ${CMAKE_CURRENT_LIST_DIR}/occt_fillet.cpp)
  set_property(TARGET occt_fillet PROPERTY COMPILE_OPTIONS -O2)
  set_property(TARGET occt_fillet PROPERTY LINK_OPTIONS "")
  include(${CMAKE_SOURCE_DIR}/cmake/OcctFillets.cmake)
  wb_link_occt_fillets(occt_fillet)
  target_link_libraries(occt_fillet PRIVATE CGAL::CGAL)
  add_dependencies(tools_tests occt_fillet)
  set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS occt_fillet)
endif()
