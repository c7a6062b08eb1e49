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
    # The inner build cannot take part in the outer one's job limit (Ninja
    # has no job server), so it runs after every other target of the outer
    # build (see the end of CMakeLists.txt), when the outer jobs are done, and
    # takes as many jobs as the outer build had: CMAKE_BUILD_PARALLEL_LEVEL
    # when the build was started with it, else one per core, as Ninja does.
    set(WB_FUZZ_BUILD_JOBS "" CACHE STRING
        "Parallel jobs of the instrumented fuzz build (empty: as many as the outer build)")
    cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
    set(_launcher "")
    if(WB_CCACHE)
      set(_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${WB_CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${WB_CCACHE})
    endif()
    ExternalProject_Add(wb_fuzz
      SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
      BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${WB_CLANGXX} -DCMAKE_C_COMPILER=${WB_CLANG} -DCMAKE_BUILD_TYPE=Debug ${_launcher}
                 -DWB_UNITY_BUILD=${WB_UNITY_BUILD} -DWB_UNITY_BATCH_SIZE=${WB_UNITY_BATCH_SIZE}
      # Its compiles see the outer build's cache settings, so that a fresh
      # clone in another folder hits the cache here too.
      BUILD_COMMAND ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                    ${CMAKE_COMMAND} -DWB_FUZZ_BINARY_DIR=<BINARY_DIR> "-DWB_FUZZ_JOBS=${WB_FUZZ_BUILD_JOBS}"
                    -DWB_CORES=${_cores} -P ${CMAKE_SOURCE_DIR}/cmake/FuzzBuild.cmake
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON)
    # A short run of a target: new inputs go to a scratch corpus, the seeds
    # stay as they are, and the files the target writes go to a folder of
    # the run's own below the build tree.
    function(wb_fuzz_short_run test target seeds seconds)
      set(_work ${CMAKE_BINARY_DIR}/fuzz/${target}_corpus)
      set(_scratch ${CMAKE_BINARY_DIR}/fuzz/scratch)
      add_test(NAME ${test}
               COMMAND sh -c "mkdir -p '${_work}' '${_scratch}' && WB_FUZZ_SCRATCH='${_scratch}' exec '${CMAKE_BINARY_DIR}/fuzz/${target}' -max_total_time=${seconds} -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 ${ARGN} '${_work}' '${CMAKE_SOURCE_DIR}/fuzz/${seeds}'")
      set_tests_properties(${test} PROPERTIES TIMEOUT 120)
    endfunction()
    # Model files up to 1 MB: a million-facet scan is far larger, but 1 MB
    # reaches every branch of the readers and of the repair after them.
    wb_fuzz_short_run(FuzzModelFiles.ShortRun fuzz_model_files corpus 8 -max_len=1048576)
    wb_fuzz_short_run(FuzzPropertyFiles.ShortRun fuzz_property_files corpus_property_files 4)
    wb_fuzz_short_run(FuzzLanguageFiles.ShortRun fuzz_language_files corpus_language_files 4)
    wb_fuzz_short_run(FuzzZipReader.ShortRun fuzz_zip_reader corpus_zip_reader 4)
    wb_fuzz_short_run(FuzzMatrixFiles.ShortRun fuzz_matrix_files corpus_matrix_files 4)
    wb_fuzz_short_run(FuzzSelection.ShortRun fuzz_selection corpus_selection 4)
    wb_fuzz_short_run(FuzzPolylineList.ShortRun fuzz_polyline_list corpus_polyline_list 4)
    wb_fuzz_short_run(FuzzOrderFiles.ShortRun fuzz_order_files corpus_order_files 4)
    wb_fuzz_short_run(FuzzSplineList.ShortRun fuzz_spline_list corpus_spline_list 4)
    wb_fuzz_short_run(FuzzSplineRecord.ShortRun fuzz_spline_record corpus_spline_record 4)
    wb_fuzz_short_run(FuzzComponentRecords.ShortRun fuzz_component_records corpus_component_records 4)
    wb_fuzz_short_run(FuzzExchangeFiles.ShortRun fuzz_exchange_files corpus_exchange_files 6)
    wb_fuzz_short_run(FuzzSmallFormats.ShortRun fuzz_small_formats corpus_small_formats 6)
    wb_fuzz_short_run(FuzzIGES.ShortRun fuzz_iges corpus_iges 6)
    wb_fuzz_short_run(FuzzTreeFile.ShortRun fuzz_tree_file corpus_tree_file 4)
    wb_fuzz_short_run(FuzzPictures.ShortRun fuzz_pictures corpus_pictures 4)
    wb_fuzz_short_run(FuzzVRML.ShortRun fuzz_vrml corpus_vrml 6)
    wb_fuzz_short_run(FuzzTextTables.ShortRun fuzz_text_tables corpus_text_tables 4)
    wb_fuzz_short_run(FuzzCalibrationDocument.ShortRun fuzz_calibration_document corpus_calibration_document 4)
    wb_fuzz_short_run(FuzzScanMessages.ShortRun fuzz_scan_messages corpus_scan_messages 4)
    # A scan session's inputs are a server's whole answer to a scan.
    wb_fuzz_short_run(FuzzScanSession.ShortRun fuzz_scan_session corpus_scan_session 6 -max_len=65536)
    wb_fuzz_short_run(FuzzTTFFont.ShortRun fuzz_ttf_font corpus_ttf_font 4 -max_len=8192)
    wb_fuzz_short_run(FuzzScannerSettings.ShortRun fuzz_scanner_settings corpus_scanner_settings 4)
    wb_fuzz_short_run(FuzzFtpListing.ShortRun fuzz_ftp_listing corpus_ftp_listing 4)
    wb_fuzz_short_run(FuzzDocxTemplate.ShortRun fuzz_docx_template corpus_docx_template 6)
    wb_fuzz_short_run(FuzzRegisteredPictureName.ShortRun fuzz_registered_picture_name corpus_registered_picture_name 4)
    wb_fuzz_short_run(FuzzGCodeToDMC.ShortRun fuzz_gcode_to_dmc corpus_gcode_to_dmc 4)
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
