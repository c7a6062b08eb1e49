# The fuzz build's build step (cmake -P): the inner tree is built with the
# outer build's job count, which only the environment still knows by now.
if(WB_FUZZ_JOBS)
  set(_jobs ${WB_FUZZ_JOBS})
elseif(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL} AND NOT "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
  set(_jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
  set(_jobs ${WB_CORES})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WB_FUZZ_BINARY_DIR} -j ${_jobs} COMMAND_ERROR_IS_FATAL ANY)
