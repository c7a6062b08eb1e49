# Sets a bench up to take its scan from our scan-server simulator through
# the tests' client (bench/SimulatorScan.h): the simulator is built first,
# and the bench learns where it and the client's script are.
function(wb_bench_with_simulator _target)
  target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${_target} scanserver-sim)
  target_compile_definitions(${_target} PRIVATE WB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                WB_SIMULATOR="$<TARGET_FILE:scanserver-sim>")
endfunction()
