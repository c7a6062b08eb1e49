# The save-model tests read IGES files back with the formats tests' OCCT
# reference program.
add_dependencies(editing_tests occt_iges)
# The plane-cut tests compare volumes with the meshops tests' CGAL clip, the
# cavity tests with its corefinement booleans.
add_dependencies(editing_tests cgal_clip cgal_boolean cgal_surface_check)

# The editing features in the real program (tests/editing/e2e): the save-model
# feature (also a VRML file of linked model nodes and transforms), the
# operation forms on a simulator scan (meshes, and the point cloud forms on
# its points), the feature objects with the plane cut's balls
# placed by real X input, the small, analysis and texture feature objects,
# the morph, warp, average and teeth features linked and picked by real X
# input, the transform form turned by a real Ctrl drag and aligned from
# landmarks and from toe and heel points clicked by real X input, the plane-cut
# operation form with its balls clicked and dragged, the spline-cut form
# with its balls clicked and closed, the sketch and small
# operation forms, the hole forms given their holes by real clicks, and the
# cavity, loft, scale and append forms with their links dropped by real clicks
# (the cavities beside CGAL's corefinement), and the offset-surface, shell and
# offset-vertices forms on a ball (the offset beside CGAL's distances), and
# runs that nobody watches (a failed triangulation rebuilt with its form
# closed, a script quitting a changed tree). Registered once the whole project
# has been read, since the program is made after the tests.
function(_wb_add_editing_end_to_end_tests)
  if(NOT TARGET workbench)
    return()
  endif()
  # The operation forms work on a scan that our scan-server simulator takes.
  set(_forms_test "")
  set(_cloud_test "")
  if(TARGET scanserver-sim)
    set(_forms_test "OperationFormsEndToEnd operation_forms_e2e.py 900 scanserver-sim")
    set(_cloud_test "PointCloudFormsEndToEnd point_cloud_forms_e2e.py 900 scanserver-sim")
  endif()
  # The morph features measure their results with CGAL's distance program.
  set(_morph_test "")
  set(_offset_test "OffsetShellFormsEndToEnd offset_shell_forms_e2e.py 600")
  if(TARGET cgal_offset_distance)
    set(_morph_test "MorphFeaturesEndToEnd morph_features_e2e.py 900 cgal_offset_distance")
    set(_offset_test "OffsetShellFormsEndToEnd offset_shell_forms_e2e.py 600 cgal_offset_distance")
  endif()
  foreach(test IN ITEMS "SaveModelEndToEnd save_model_e2e.py 600" "SaveModelLinksEndToEnd save_model_links_e2e.py 600"
                        ${_forms_test} ${_cloud_test} ${_morph_test}
                        ${_offset_test}
                        "EditingFeaturesEndToEnd editing_features_e2e.py 900" "CloseModelEndToEnd close_model_e2e.py 900"
                        "SmallFeaturesEndToEnd small_features_e2e.py 900" "TransformEndToEnd transform_e2e.py 600"
                        "TransformLastEndToEnd transform_last_e2e.py 600"
                        "TransformRegistrationEndToEnd transform_registration_e2e.py 600"
                        "PlaneCutFormEndToEnd planecut_form_e2e.py 600" "ShapeFitFeaturesEndToEnd shape_fit_features_e2e.py 600"
                        "SplineCutFormEndToEnd spline_cut_form_e2e.py 600"
                        "RemoveCracksFormEndToEnd remove_cracks_form_e2e.py 600"
                        "MaterialFilletFormsEndToEnd material_fillet_forms_e2e.py 600"
                        "SketchFormsEndToEnd sketch_forms_e2e.py 600" "HoleFormsEndToEnd hole_forms_e2e.py 600"
                        "CavityLoftScaleAppendEndToEnd cavity_loft_scale_append_e2e.py 600 cgal_boolean"
                        "UnattendedRunsEndToEnd unattended_runs_e2e.py 600"
                        "DailyUseEndToEnd daily_use_e2e.py 900 cgal_boolean")
    separate_arguments(test)
    list(GET test 0 name)
    list(GET test 1 script)
    list(GET test 2 timeout)
    set(_more "")
    list(LENGTH test _fields)
    if(_fields GREATER 3)
      list(GET test 3 _tool)
      set(_more $<TARGET_FILE:${_tool}>)
    endif()
    wb_add_end_to_end_test(${name} tests/editing/e2e/${script} ${timeout} ${_more})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_editing_end_to_end_tests)

# The decimate tests measure the new method's deviation with the meshops
# tests' CGAL distance program, and with its Hausdorff program, and the
# transform form's collision tests check with its exact triangle test; all
# are made in another folder's tools, so the link waits for the whole
# project.
function(_wb_editing_needs_cgal_tools)
  foreach(_tool cgal_offset_distance cgal_holes cgal_soups_meet)
    if(TARGET ${_tool})
      add_dependencies(editing_tests ${_tool})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_editing_needs_cgal_tools)

# The plane-intersection sketch tests compare sections with the tools
# tests' CGAL slicer.
function(_wb_editing_needs_cgal_slice)
  if(TARGET cgal_slice)
    add_dependencies(editing_tests cgal_slice)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_editing_needs_cgal_slice)
