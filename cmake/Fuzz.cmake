# The fuzz targets of fuzz/ build with clang in a tree of their own when
# clang and its fuzzer runtime are there; a short run of each is a test.
# Without them nothing here happens.
find_program(WB_CLANGXX NAMES clang++ clang++-14)
find_program(WB_CLANG NAMES clang clang-14)
if(WB_BUILD_TESTS AND WB_CLANGXX AND WB_CLANG)
  set(_probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
  file(WRITE ${_probe} "#include <cstddef>\n#include <cstdint>\n"
                       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND ${WB_CLANGXX} -fsanitize=fuzzer,address ${_probe} -o ${CMAKE_BINARY_DIR}/fuzz_probe
                  RESULT_VARIABLE _wb_fuzz_probe OUTPUT_QUIET ERROR_QUIET)
  if(_wb_fuzz_probe EQUAL 0)
    include(ExternalProject)
    set(_launcher "")
    if(WB_CCACHE)
      set(_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${WB_CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${WB_CCACHE})
    endif()
    ExternalProject_Add(wb_fuzz
      SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
      BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${WB_CLANGXX} -DCMAKE_C_COMPILER=${WB_CLANG} -DCMAKE_BUILD_TYPE=Debug ${_launcher}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON)
    # New inputs go to a scratch folder; the seeds stay as they are.
    set(_work ${CMAKE_BINARY_DIR}/fuzz/model_files_corpus)
    add_test(NAME FuzzModelFiles.ShortRun
             COMMAND sh -c "mkdir -p '${_work}' && exec '${CMAKE_BINARY_DIR}/fuzz/fuzz_model_files' -max_total_time=8 -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 '${_work}' '${CMAKE_SOURCE_DIR}/fuzz/corpus'")
    set_tests_properties(FuzzModelFiles.ShortRun PROPERTIES TIMEOUT 120)
    set(_work ${CMAKE_BINARY_DIR}/fuzz/custom_xml_corpus)
    add_test(NAME FuzzCustomXML.ShortRun
             COMMAND sh -c "mkdir -p '${_work}' && exec '${CMAKE_BINARY_DIR}/fuzz/fuzz_custom_xml' -max_total_time=8 -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 '${_work}' '${CMAKE_SOURCE_DIR}/fuzz/corpus_custom_xml'")
    set_tests_properties(FuzzCustomXML.ShortRun PROPERTIES TIMEOUT 120)
    set(_work ${CMAKE_BINARY_DIR}/fuzz/feature_stream_corpus)
    add_test(NAME FuzzFeatureStream.ShortRun
             COMMAND sh -c "mkdir -p '${_work}' && exec '${CMAKE_BINARY_DIR}/fuzz/fuzz_feature_stream' -max_total_time=8 -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 '${_work}' '${CMAKE_SOURCE_DIR}/fuzz/corpus_feature_stream'")
    set_tests_properties(FuzzFeatureStream.ShortRun PROPERTIES TIMEOUT 120)
    set(_work ${CMAKE_BINARY_DIR}/fuzz/z3_corpus)
    add_test(NAME FuzzZ3.ShortRun
             COMMAND sh -c "mkdir -p '${_work}' && exec '${CMAKE_BINARY_DIR}/fuzz/fuzz_z3' -max_total_time=8 -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 '${_work}' '${CMAKE_SOURCE_DIR}/fuzz/corpus_z3'")
    set_tests_properties(FuzzZ3.ShortRun PROPERTIES TIMEOUT 120)
  else()
    message(STATUS "clang without its fuzzer runtime: the fuzz targets are not built")
  endif()
endif()
