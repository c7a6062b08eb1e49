# Compiler flags shared by every target.

find_program(WB_CCACHE ccache)
if(WB_CCACHE)
  # BASEDIR + NOHASHDIR let a fresh clone in another folder hit the same cache.
  set(_wb_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros ${WB_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_wb_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_wb_launcher})
endif()

add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off
                    -fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
if(WB_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
if(WB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
