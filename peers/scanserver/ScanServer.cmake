# scanserver-sim: our own scan server, a program of its own that links none
# of the workbench's libraries (so that it checks them independently). Its
# sequence files stay in the source tree, where it finds them by default.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Open3D REQUIRED)
add_executable(scanserver-sim ${CMAKE_CURRENT_LIST_DIR}/ScanServerSim.cpp)
target_link_libraries(scanserver-sim PRIVATE Open3D::Open3D pugixml)
target_compile_definitions(scanserver-sim PRIVATE SCANSERVER_SEQUENCE_DIR="${CMAKE_CURRENT_LIST_DIR}/sequences")
set_target_properties(scanserver-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/peers)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS scanserver-sim)
