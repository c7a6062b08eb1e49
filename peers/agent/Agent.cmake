# agent-sim: an outside agent that starts the scanning edition with "-o",
# listens as the agent's window and reads the answer file. It links only
# the platform layer, for the local message channel it listens on.
add_executable(agent-sim ${CMAKE_CURRENT_LIST_DIR}/AgentSim.cpp)
target_link_libraries(agent-sim PRIVATE platform pugixml)
set_target_properties(agent-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/peers)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS agent-sim)
