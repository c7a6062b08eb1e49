# The fuzz build's build step (cmake -P): the inner tree is built with the
# outer build's job count, which only the environment still knows by now.
if(WB_FUZZ_JOBS)
  set(_jobs ${WB_FUZZ_JOBS})
elseif(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL} AND NOT "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
  set(_jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
  # One job per core this build may run on: a build pinned to some cores
  # (taskset, a container's CPU set) gets that many, as Ninja's own default
  # does, not the machine's count that the configure step saw.
  execute_process(COMMAND nproc OUTPUT_VARIABLE _jobs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _nproc)
  if(NOT _nproc EQUAL 0 OR NOT _jobs MATCHES "^[0-9]+$")
    set(_jobs ${WB_CORES})
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WB_FUZZ_BINARY_DIR} -j ${_jobs} COMMAND_ERROR_IS_FATAL ANY)
