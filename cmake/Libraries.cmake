# One static library per top-level source folder, sources globbed recursively.
# Code that shows windows sits in qt/ sub-folders and builds into <folder>_qt.

# The layers bottom up, as cmake/Layers.txt lists them, and then the peers'
# shared code, which stands beside the layers as the peers do. A layer's
# library is named for its folder, "/" written "_" where the layer is a
# sub-folder (hearing/data builds hearing_data); WB_PATH_<library> is the
# folder, and the sub-folder layers are left out of their parent's library.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/Layers.txt _wb_layer_lines)
set(WB_FOLDERS "")
set(WB_SUBLAYERS "")
foreach(_line IN LISTS _wb_layer_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^beside ")
    continue()
  endif()
  # The first word is the layer's folder; further words with a "/" are
  # sub-folders that belong to the same layer; the others are marks.
  separate_arguments(_words UNIX_COMMAND "${_line}")
  list(GET _words 0 _first)
  string(REPLACE "/" "_" _name "${_first}")
  list(APPEND WB_FOLDERS ${_name})
  set(WB_PATH_${_name} ${_first})
  list(REMOVE_AT _words 0)
  foreach(_word IN LISTS _words)
    if(_word MATCHES "/")
      list(APPEND WB_PATH_${_name} ${_word})
    endif()
  endforeach()
  if(_first MATCHES "/")
    list(APPEND WB_SUBLAYERS ${_name})
  endif()
endforeach()
list(APPEND WB_FOLDERS peers)
set(WB_PATH_peers peers)

# True in Out when a sub-folder layer lies inside one of Layer's folders.
function(_wb_lies_in sub layer out)
  set(_in FALSE)
  foreach(_path IN LISTS WB_PATH_${sub})
    foreach(_top IN LISTS WB_PATH_${layer})
      string(FIND "${_path}/" "${_top}/" _at)
      if(_at EQUAL 0 AND NOT _path STREQUAL _top)
        set(_in TRUE)
      endif()
    endforeach()
  endforeach()
  set(${out} ${_in} PARENT_SCOPE)
endfunction()

# The files under Root/<the layer's folders> that match the patterns, without
# those in sub-folders that are layers of their own.
function(wb_layer_files layer root out)
  set(_globs "")
  foreach(_path IN LISTS WB_PATH_${layer})
    foreach(_pattern IN LISTS ARGN)
      list(APPEND _globs ${root}/${_path}/${_pattern})
    endforeach()
  endforeach()
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_globs})
  foreach(_sub IN LISTS WB_SUBLAYERS)
    if(NOT _sub STREQUAL layer)
      _wb_lies_in(${_sub} ${layer} _in)
      if(_in)
        foreach(_path IN LISTS WB_PATH_${_sub})
          list(FILTER _files EXCLUDE REGEX "/${_path}/")
        endforeach()
      endif()
    endif()
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# The sub-folder layers inside a top folder's layer, whose code its tests
# test along with its own.
function(wb_sublayers_of layer out)
  set(_subs "")
  foreach(_sub IN LISTS WB_SUBLAYERS)
    _wb_lies_in(${_sub} ${layer} _in)
    if(_in)
      list(APPEND _subs ${_sub})
    endif()
  endforeach()
  set(${out} ${_subs} PARENT_SCOPE)
endfunction()

# The folders whose code a folder's code calls: only folders below it (the
# configure step stops on any other). A folder's window code links the window
# code of these folders as well.
set(WB_LINKS_platform "")
set(WB_LINKS_native "")
set(WB_LINKS_foundation platform native)
set(WB_LINKS_model platform native foundation)
set(WB_LINKS_geometry platform foundation model)
set(WB_LINKS_meshops platform foundation model geometry)
# The surface objects that the formats read build their meshes with the mesh
# checks that the mesh operations register with the core.
set(WB_LINKS_formats platform foundation model geometry meshops)
set(WB_LINKS_view platform foundation model geometry meshops formats)
set(WB_LINKS_features platform foundation model geometry meshops formats view)
set(WB_LINKS_hearing_data platform foundation model features)
set(WB_LINKS_tools platform foundation model geometry meshops view features hearing_data)
set(WB_LINKS_inspection platform foundation model geometry meshops formats view features hearing_data tools)
set(WB_LINKS_scanner platform foundation model geometry meshops view features tools)
set(WB_LINKS_scanproc platform foundation model geometry meshops view features hearing_data inspection scanner)
set(WB_LINKS_editing platform foundation model geometry meshops formats view features hearing_data tools inspection
    scanproc)
set(WB_LINKS_lasts platform foundation model geometry meshops formats view features editing)
set(WB_LINKS_production platform foundation model geometry meshops view features scanner scanproc editing lasts)
set(WB_LINKS_skins platform foundation model geometry meshops formats view features hearing_data
    inspection scanner scanproc editing production lasts)
# The built-in test suite's units test the computing folders below it; the
# tree unit reads the compare forms of the production folder.
set(WB_LINKS_selftest platform native foundation model geometry meshops formats view features tools scanproc
    editing lasts production)
# The custom shapes' texts need the glyph mesher that the tools register;
# the shell forms link models and write records as the editing forms do;
# the shell skin stands on the skin base.
set(WB_LINKS_hearing platform foundation model geometry meshops view features hearing_data tools editing skins)
set(WB_LINKS_app platform foundation model view features tools inspection scanner scanproc selftest skins hearing)
# The peers' shared code stands beside the layers and may link any folder.
set(WB_LINKS_peers foundation model)

# External packages a folder needs (imported targets or plain library names).
# The database layer: SQLite embedded, PostgreSQL's client for the server.
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
# Secrets in settings files are sealed with libsodium; the order transfers
# speak FTP through libcurl.
find_package(CURL REQUIRED)
set(WB_EXTERNAL_platform SQLite::SQLite3 PostgreSQL::PostgreSQL JPEG::JPEG PNG::PNG sodium CURL::libcurl)
find_package(LibXml2 REQUIRED)
set(WB_EXTERNAL_foundation lapack pugixml LibXml2::LibXml2 minizip z)
find_package(OpenGL REQUIRED)
set(WB_EXTERNAL_view OpenGL::GL OpenGL::GLU)
# The view calls OpenGL's later entry points by their prototypes. On the
# compile line, not in the sources: in a unity batch the first source to
# include the OpenGL headers decides what they declare.
set(WB_DEFINITIONS_view GL_GLEXT_PROTOTYPES=1)
# The text mesher: FreeType for composite glyphs and other character maps,
# fontconfig for the installed faces.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
set(WB_EXTERNAL_tools Freetype::Freetype Fontconfig::Fontconfig)
# Worker threads for the measures of the pattern-search registration.
find_package(OpenMP REQUIRED COMPONENTS CXX)
set(WB_OPENMP_SOURCES_meshops qeRegisterComponentA.cpp)
# Worker threads for the reference searches of the matrix ICP's passes and
# for the ICP component's set-up (there only to read the thread count).
set(WB_OPENMP_SOURCES_scanproc registration/lyICPUnit.cpp registration/puICPRegisterComponentA.cpp)
# Worker threads for the element loops of the transform form's fast rebuild.
set(WB_OPENMP_SOURCES_editing OTransformOperationUnit.cpp)
# Units whose registration (WB_LINKED_REGISTRAR) gives a lower folder a
# service it asks for through an interface. Nothing refers to them, so every
# program that links the folder's library is made to link them.
set(WB_REGISTRARS_meshops HoleCloseWrapperUnit wyPlaneCutComponentA MeshopsServices)
set(WB_REGISTRARS_formats ModelFileFormats)
set(WB_REGISTRARS_hearing HearingInstrumentComponentsUnit OBoolShapesFeatureUnit OSplineEditFeatureUnit
    OSplineCutAndExtrudeToPlaneFeatureUnit OStepVentFeatureUnit OVentFeatureUnit
    OInitialPlacementFeatureUnit SPlaceVentFeatureUnit)
set(WB_REGISTRARS_tools voFilletComponentA puFilletComponentA qeCreateLoftComponentB puCollisionDetectionComponentA
    qeTTFontUnit)
set(WB_REGISTRARS_scanner kuCalibrationComponentA)
set(WB_REGISTRARS_scanproc AlignmentFitsUnit)
# The window side of the 3-D view: Qt's OpenGL widget and the 3-D mouse.
set(WB_QT_EXTRA_view Qt6::OpenGL Qt6::OpenGLWidgets spnav)
set(WB_QT_COMPONENTS_view OpenGL OpenGLWidgets)
# The 3-D mouse's header brings Xlib, whose macros (Status, None, Bool,
# CursorShape...) break the Qt headers of every later source of a unity
# batch: that source is compiled alone.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/view/qt/SpaceMouse.cpp PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
# The registration progress window's line chart.
set(WB_QT_EXTRA_scanproc Qt6::Charts)
set(WB_QT_COMPONENTS_scanproc Charts)
# The quick report's printing, PDF output and print preview.
set(WB_QT_EXTRA_inspection Qt6::PrintSupport)
set(WB_QT_COMPONENTS_inspection PrintSupport)
set(WB_GL_TEST_LIBS_features view_qt)
set(WB_GL_TEST_LIBS_editing view_qt)

# Unity builds: a library's or a test binary's sources compiled a batch at a
# time, one compile per batch of WB_UNITY_BATCH_SIZE files in the order of
# the glob, so that the headers every file includes are parsed once per
# batch. A new file simply joins a batch; file-scope names (static functions,
# anonymous namespaces, macros) must therefore be unique across the target.
# Sources with compile options of their own are compiled alone. Off by
# default: one changed file then recompiles its whole batch.
option(WB_UNITY_BUILD "Compile the libraries and test binaries in batches of sources" OFF)
set(WB_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (WB_UNITY_BUILD)")

function(wb_unity target)
  if(WB_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${WB_UNITY_BATCH_SIZE})
    # GCC takes the sources a batch includes for headers, and a class of a
    # source whose member has a type of that source's anonymous namespace
    # for a header's class that would have it in every includer.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

function(_wb_sources folder out_plain out_qt)
  wb_layer_files(${folder} ${CMAKE_SOURCE_DIR} _all *.cpp *.c)
  set(_plain "")
  set(_qt "")
  foreach(_f IN LISTS _all)
    if(_f MATCHES "^${CMAKE_SOURCE_DIR}/native/modules/" OR _f MATCHES "^${CMAKE_SOURCE_DIR}/app/program/"
       OR _f MATCHES "^${CMAKE_SOURCE_DIR}/peers/scanserver/" OR _f MATCHES "^${CMAKE_SOURCE_DIR}/peers/agent/")
      continue()
    elseif(_f MATCHES "/qt/")
      list(APPEND _qt ${_f})
    else()
      list(APPEND _plain ${_f})
    endif()
  endforeach()
  set(${out_plain} ${_plain} PARENT_SCOPE)
  set(${out_qt} ${_qt} PARENT_SCOPE)
endfunction()

function(wb_add_all_libraries)
  set(_made "")
  foreach(_folder IN LISTS WB_FOLDERS)
    _wb_sources(${_folder} _plain _qt)
    if(_plain)
      add_library(${_folder} STATIC ${_plain})
      target_include_directories(${_folder} PUBLIC ${CMAKE_SOURCE_DIR})
      wb_unity(${_folder})
      list(APPEND _made ${_folder})
    endif()
    if(_qt)
      find_package(Qt6 REQUIRED COMPONENTS Widgets)
      add_library(${_folder}_qt STATIC ${_qt})
      target_include_directories(${_folder}_qt PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(${_folder}_qt PUBLIC Qt6::Widgets)
      if(WB_QT_EXTRA_${_folder})
        find_package(Qt6 REQUIRED COMPONENTS ${WB_QT_COMPONENTS_${_folder}})
        target_link_libraries(${_folder}_qt PUBLIC ${WB_QT_EXTRA_${_folder}})
      endif()
      if(TARGET ${_folder})
        target_link_libraries(${_folder}_qt PUBLIC ${_folder})
      endif()
      set_target_properties(${_folder}_qt PROPERTIES AUTOMOC ON)
      wb_unity(${_folder}_qt)
    endif()
  endforeach()
  # Links are declared once every library exists. A folder links only the
  # folders below it, so the static libraries resolve in one pass.
  foreach(_folder IN LISTS WB_FOLDERS)
    list(FIND WB_FOLDERS ${_folder} _rank)
    foreach(_dep IN LISTS WB_LINKS_${_folder})
      list(FIND WB_FOLDERS ${_dep} _dep_rank)
      if(_dep_rank LESS 0 OR (_dep_rank GREATER_EQUAL _rank AND NOT _folder STREQUAL "peers"))
        message(FATAL_ERROR "WB_LINKS_${_folder} names ${_dep}, which is not below ${_folder} in cmake/Layers.txt")
      endif()
    endforeach()
  endforeach()
  foreach(_folder IN LISTS _made)
    foreach(_dep IN LISTS WB_LINKS_${_folder})
      if(TARGET ${_dep})
        target_link_libraries(${_folder} PUBLIC ${_dep})
      endif()
    endforeach()
    if(WB_EXTERNAL_${_folder})
      target_link_libraries(${_folder} PUBLIC ${WB_EXTERNAL_${_folder}})
    endif()
    if(WB_DEFINITIONS_${_folder})
      target_compile_definitions(${_folder} PRIVATE ${WB_DEFINITIONS_${_folder}})
    endif()
    foreach(_unit IN LISTS WB_REGISTRARS_${_folder})
      target_link_options(${_folder} INTERFACE "LINKER:--require-defined=wbRegistrar_${_unit}")
    endforeach()
    # Sources that run loops on OpenMP threads: the flag on those files
    # alone, so the rest of the folder keeps its compile line.
    foreach(_src IN LISTS WB_OPENMP_SOURCES_${_folder})
      set_property(SOURCE ${CMAKE_SOURCE_DIR}/${WB_PATH_${_folder}}/${_src} TARGET_DIRECTORY ${_folder} APPEND PROPERTY
                   COMPILE_OPTIONS ${OpenMP_CXX_FLAGS})
      target_link_libraries(${_folder} PUBLIC $<LINK_ONLY:OpenMP::OpenMP_CXX>)
    endforeach()
  endforeach()
  # Window code links the window code of the folders its folder links (their
  # plain libraries come with it), or their plain library where they have no
  # window code.
  foreach(_folder IN LISTS WB_FOLDERS)
    if(TARGET ${_folder}_qt)
      foreach(_dep IN LISTS WB_LINKS_${_folder})
        if(TARGET ${_dep}_qt)
          target_link_libraries(${_folder}_qt PUBLIC ${_dep}_qt)
        elseif(TARGET ${_dep})
          target_link_libraries(${_folder}_qt PUBLIC ${_dep})
        endif()
      endforeach()
    endif()
  endforeach()
  set(WB_MADE_LIBRARIES ${_made} PARENT_SCOPE)
  wb_add_native_modules()
endfunction()

# native/modules/<name>/*.cpp -> the shared module <name>.so beside the
# executables, which the program opens at run time by full path. Modules are
# self-contained: they link none of the libraries above.
function(wb_add_native_modules)
  file(GLOB _dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/native/modules/*)
  set(_modules "")
  foreach(_dir IN LISTS _dirs)
    if(NOT IS_DIRECTORY ${_dir})
      continue()
    endif()
    get_filename_component(_name ${_dir} NAME)
    file(GLOB _src CONFIGURE_DEPENDS ${_dir}/*.cpp)
    _wb_add_module(${_name} "${_src}" ${CMAKE_BINARY_DIR} "")
    list(APPEND _modules ${_name})
    if(WB_BUILD_TESTS)
      # Test builds of the same module with faults to provoke: they sit in
      # folders of their own under the module's name.
      _wb_add_module(${_name}_faults "${_src}" ${CMAKE_BINARY_DIR}/testmodules/faults ZEVARODI_TEST_FAULTS)
      _wb_add_module(${_name}_missing "${_src}" ${CMAKE_BINARY_DIR}/testmodules/missing
                     ZEVARODI_TEST_MISSING_ENTRY)
      set_target_properties(${_name}_faults ${_name}_missing PROPERTIES OUTPUT_NAME ${_name})
      list(APPEND _modules ${_name}_faults ${_name}_missing)
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY WB_NATIVE_MODULES ${_modules})
endfunction()

function(_wb_add_module target sources dir definition)
  add_library(${target} MODULE ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # The records' type information lives in the program, which the module
  # does not link; the sanitizer's type checks would need it.
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden -fno-sanitize=vptr)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  if(definition)
    target_compile_definitions(${target} PRIVATE ${definition})
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()

# Options for the test sources alone (the libraries' objects in a test binary
# keep their own). The ci preset compiles them unoptimised: they are most of
# its compile time, and the work they test runs in the libraries' code.
set(WB_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the test sources")

# tests/<folder>/**/*_test.cpp -> <folder>_tests; tests under a qt/ sub-folder
# go into <folder>_qt_tests and run on Qt's offscreen platform.
function(wb_add_all_tests)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Libraries that a folder's tests compare results with, never linked into
  # the program: OpenMesh for the refinement and manifold checks, CGAL for
  # the geometry.
  find_package(OpenMesh REQUIRED)
  set(WB_TEST_EXTERNAL_meshops OpenMeshCore)
  # CGAL's mesh slicer checks the plane sections. Unoptimised, CGAL's
  # templates take minutes on a million facets: those sources are compiled
  # optimised whatever the test options.
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL REQUIRED)
  set(WB_TEST_EXTERNAL_geometry CGAL::CGAL OpenMeshCore)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/geometry/PlaneSectionCgal_test.cpp
                              PROPERTIES COMPILE_OPTIONS -O2)
  # CGAL's mesh slicer checks the last measures' sections.
  set(WB_TEST_EXTERNAL_lasts CGAL::CGAL)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/lasts/LastMeasuresCgal_test.cpp
                              PROPERTIES COMPILE_OPTIONS -O2)
  # CGAL's efficient RANSAC checks the sphere extraction.
  set(WB_TEST_EXTERNAL_scanproc CGAL::CGAL)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/scanproc/SphereExtractionCgal_test.cpp
                              PROPERTIES COMPILE_OPTIONS -O2)
  # PCL's cylinder segmentation checks the implant post's fitted axis. Its
  # libraries are linked by file and its headers seen by that source alone:
  # PCL's CMake targets would bring VTK and a second Qt.
  find_package(Eigen3 REQUIRED NO_MODULE)
  find_path(WB_PCL_INCLUDE pcl/segmentation/sac_segmentation.h PATH_SUFFIXES pcl-1.13 pcl-1.12 REQUIRED)
  find_library(WB_PCL_SEGMENTATION pcl_segmentation REQUIRED)
  find_library(WB_PCL_SAMPLE_CONSENSUS pcl_sample_consensus REQUIRED)
  find_library(WB_PCL_COMMON pcl_common REQUIRED)
  list(APPEND WB_TEST_EXTERNAL_scanproc ${WB_PCL_SEGMENTATION} ${WB_PCL_SAMPLE_CONSENSUS} ${WB_PCL_COMMON})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/scanproc/registration/CylinderAxisPcl_test.cpp
                              PROPERTIES COMPILE_OPTIONS
                                         "-O2;-isystem;${WB_PCL_INCLUDE};-isystem;${EIGEN3_INCLUDE_DIR}")
  foreach(_folder IN LISTS WB_FOLDERS)
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${_folder}/*_test.cpp)
    if(NOT _all)
      continue()
    endif()
    set(_plain "")
    set(_qt "")
    set(_gl "")
    foreach(_f IN LISTS _all)
      if(_f MATCHES "^${CMAKE_SOURCE_DIR}/tests/${_folder}/gl/")
        list(APPEND _gl ${_f})
      elseif(_f MATCHES "/qt/")
        list(APPEND _qt ${_f})
      else()
        list(APPEND _plain ${_f})
      endif()
    endforeach()
    file(GLOB_RECURSE _support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
    foreach(_kind IN ITEMS plain qt)
      if(NOT _${_kind})
        continue()
      endif()
      if(_kind STREQUAL "qt")
        set(_name ${_folder}_qt_tests)
        set(_lib ${_folder}_qt)
      else()
        set(_name ${_folder}_tests)
        set(_lib ${_folder})
      endif()
      # The library's own objects go in whole, with those of its folder's
      # sub-folder layers: classes that register themselves by name and are
      # referenced by nothing else would otherwise be dropped.
      set(_objects $<TARGET_OBJECTS:${_lib}>)
      wb_sublayers_of(${_folder} _subs)
      foreach(_sub IN LISTS _subs)
        if(_kind STREQUAL "qt" AND TARGET ${_sub}_qt)
          list(APPEND _objects $<TARGET_OBJECTS:${_sub}_qt>)
        endif()
        if(TARGET ${_sub})
          list(APPEND _objects $<TARGET_OBJECTS:${_sub}>)
        endif()
      endforeach()
      add_executable(${_name} ${_${_kind}} ${_support} ${_objects})
      target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(${_name} PRIVATE ${_lib} GTest::gtest GTest::gmock GTest::gtest_main)
      if(WB_TEST_EXTERNAL_${_folder} AND _kind STREQUAL "plain")
        target_link_libraries(${_name} PRIVATE ${WB_TEST_EXTERNAL_${_folder}})
      endif()
      target_link_libraries(${_name} PRIVATE wb_test_paths)
      target_compile_options(${_name} PRIVATE ${WB_TEST_COMPILE_OPTIONS})
      wb_unity(${_name})
      set(_env "")
      if(_kind STREQUAL "qt")
        set(_env "QT_QPA_PLATFORM=offscreen")
      endif()
      _wb_test_reads_view_files(${_folder} ${_name})
      # Tests may open the native modules.
      get_property(_modules GLOBAL PROPERTY WB_NATIVE_MODULES)
      if(_modules)
        add_dependencies(${_name} ${_modules})
      endif()
      gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES TIMEOUT 900 ENVIRONMENT "${_env}")
    endforeach()
    if(_gl)
      _wb_add_gl_tests(${_folder} "${_gl}" "${_support}")
    endif()
  endforeach()
  # Outside reference programs that a folder's tests run, each set up by its
  # tests/<folder>/tools/<name>.cmake.
  file(GLOB _tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/tools/*.cmake)
  foreach(_tool IN LISTS _tools)
    include(${_tool})
  endforeach()
  _wb_write_test_paths()
endfunction()

# A test binary of the view or of a folder above it may draw a reflectance
# model, whose vertex program the renderer reads from the binary's folder:
# building the test alone brings the file there.
function(_wb_test_reads_view_files folder target)
  if(TARGET reflectance_program AND (folder STREQUAL "view" OR "view" IN_LIST WB_LINKS_${folder}))
    add_dependencies(${target} reflectance_program)
  endif()
endfunction()

# The folders the tests read and write and the reference programs they run
# (targets that tests/<folder>/tools/*.cmake add to WB_TEST_TOOLS), in one
# generated source that tests/support/TestPaths.h declares. On the test
# sources' compile lines they would name this clone's folder, so that a clone
# elsewhere could not take any test from the compiler cache without
# preprocessing it, and a test that used one not at all.
function(_wb_write_test_paths)
  get_property(_tools GLOBAL PROPERTY WB_TEST_TOOLS)
  set(_rows "")
  foreach(_tool IN LISTS _tools)
    string(APPEND _rows "      {\"${_tool}\", \"$<TARGET_FILE:${_tool}>\"},\n")
  endforeach()
  set(_out ${CMAKE_BINARY_DIR}/wb_test_paths.cpp)
  file(GENERATE OUTPUT ${_out} CONTENT
"// Made by the build: where this build's tests find their files.
#include \"support/TestPaths.h\"

#include <cstring>

namespace testsupport {

const char* SourceDir() { return \"${CMAKE_SOURCE_DIR}\"; }
const char* TestDataDir() { return \"${CMAKE_SOURCE_DIR}/tests/data\"; }
const char* TestOutputDir() { return \"${CMAKE_BINARY_DIR}/test-output\"; }

const char* ToolPath(const char* Name) {
  static const struct {
    const char* Name;
    const char* Path;
  } kTools[] = {
${_rows}      {nullptr, nullptr}};
  for (const auto& t : kTools)
    if (t.Name != nullptr && std::strcmp(t.Name, Name) == 0) return t.Path;
  return \"\";
}

}  // namespace testsupport
")
  add_library(wb_test_paths STATIC ${_out})
  target_include_directories(wb_test_paths PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()

# tests/<folder>/gl/ -> <folder>_gl_tests: tests that need a real OpenGL
# context. The whole binary runs as one test under one X server (xvfb-run),
# so the server starts once per binary, not once per test.
function(_wb_add_gl_tests folder sources support)
  set(_name ${folder}_gl_tests)
  set(_lib ${folder})
  if(TARGET ${folder}_qt)
    set(_lib ${folder}_qt)
  endif()
  add_executable(${_name} ${sources} ${support} $<TARGET_OBJECTS:${_lib}>)
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${_name} PRIVATE ${_lib} GTest::gtest GTest::gmock GTest::gtest_main)
  # A folder without window code of its own draws through the view's
  # off-screen host.
  if(WB_GL_TEST_LIBS_${folder})
    target_link_libraries(${_name} PRIVATE ${WB_GL_TEST_LIBS_${folder}})
  endif()
  target_link_libraries(${_name} PRIVATE wb_test_paths)
  target_compile_options(${_name} PRIVATE ${WB_TEST_COMPILE_OPTIONS})
  wb_unity(${_name})
  _wb_test_reads_view_files(${folder} ${_name})
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME ${_name}
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${CMAKE_SOURCE_DIR}/tests/run-gl-test
                   $<TARGET_FILE:${_name}>)
  # Leaks inside Mesa, Qt's platform plugin and fontconfig are theirs. The
  # keyboard-map library reads bounded strings that the strict string check
  # takes for overflows, so that one check is off for these binaries. The
  # software rasteriser draws on the calling thread alone: under load the leak
  # check's tracer, stopping every thread at exit, crashed now and then on the
  # rasteriser's worker threads as they went away.
  set_tests_properties(${_name} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;LP_NUM_THREADS=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-gl.supp:print_suppressions=0")
endfunction()

# wb_add_end_to_end_test(<name> <script> <timeout> [<argument>...]): a
# python3 script (a path below the source root) run against the real program
# under its own X server, given the program and then the arguments. Called
# from a tests/<folder>/tools/*.cmake function deferred to the end of the
# configure step, since the program target is made after the tests. The OpenGL
# driver unloads its modules when the program closes its display, so its leaks
# cannot be told apart from the program's there: the leak check is the unit
# tests' (which keep the driver loaded), not these.
function(wb_add_end_to_end_test name script timeout)
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  # Debian's own interpreter; the scripts need nothing beyond its library.
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME ${name}
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/${script} $<TARGET_FILE:workbench> ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
