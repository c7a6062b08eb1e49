# The custom-shapes feature in the real program (tests/hearing/e2e): a text
# embossed on a ball through its editor, with a real click and typed text;
# and the spline edit feature: a curve entered and dragged with real clicks,
# saved with the tree and back after reopening it; and the vent: markers
# clicked on a cup's wall, the channel drilled, the same after reopening.
# Registered once the whole project has been read, since the program is made
# after the tests.
function(_wb_add_hearing_end_to_end_tests)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(BoolShapesEndToEnd tests/hearing/e2e/bool_shapes_e2e.py 600)
  wb_add_end_to_end_test(SplineEditEndToEnd tests/hearing/e2e/spline_edit_e2e.py 600)
  wb_add_end_to_end_test(SplineCutEndToEnd tests/hearing/e2e/spline_cut_e2e.py 600)
  # Two strokes dragged over a sphere, one undone, the rest replayed after
  # reopening the tree.
  wb_add_end_to_end_test(AddRemoveMaterialEndToEnd tests/hearing/e2e/add_remove_material_e2e.py 600)
  wb_add_end_to_end_test(StepVentEndToEnd tests/hearing/e2e/step_vent_e2e.py 600)
  wb_add_end_to_end_test(VentEndToEnd tests/hearing/e2e/vent_e2e.py 600)
  wb_add_end_to_end_test(VentFeatureEndToEnd tests/hearing/e2e/vent_feature_e2e.py 600)
  # A vent path clicked on a canal for the place-vent source, the same path
  # and body after reopening the tree.
  wb_add_end_to_end_test(PlaceVentEndToEnd tests/hearing/e2e/place_vent_e2e.py 600)
  wb_add_end_to_end_test(ShellMarksEndToEnd tests/hearing/e2e/shell_marks_e2e.py 600)
  # A control point pressed and dragged on a hollow box, the exit bored,
  # the same after reopening.
  wb_add_end_to_end_test(ShapeBoolEndToEnd tests/hearing/e2e/shape_bool_e2e.py 600)
  # The final placement: a free component picked in the palette, dragged
  # into the shell's wall with real X input and moved clear, the same after
  # reopening.
  wb_add_end_to_end_test(PlaceComponentsEndToEnd tests/hearing/e2e/place_components_e2e.py 600)
  # The initial placement: the module picked in the palette by a real click,
  # dropped down, dragged in the front section window with real input, the
  # same matrix after reopening.
  wb_add_end_to_end_test(InitialPlacementEndToEnd tests/hearing/e2e/initial_placement_e2e.py 600)
  # The initial placement in the 3-D view: the module's move handle dragged
  # with real input, the vent's spline clicked onto the shell and its menu,
  # the same module and points after reopening.
  wb_add_end_to_end_test(InitialPlacement3DEndToEnd tests/hearing/e2e/initial_placement_3d_e2e.py 600)
  # The intersection cut's step vent defined by a real click, its tilt and
  # direction handles dragged, the same fields after reopening.
  wb_add_end_to_end_test(SplineCutBStepVentEndToEnd tests/hearing/e2e/spline_cut_b_step_vent_e2e.py 600)
  # The intersection cut placed on the full-concha pair, a spline point
  # dragged with real input, the preview with its overlay, the same splines
  # and cut after reopening.
  wb_add_end_to_end_test(SplineCutBEndToEnd tests/hearing/e2e/spline_cut_b_e2e.py 600)
  # The volume control placed by a real click, its tilting point dragged,
  # the cavity subtracted, the same after reopening.
  wb_add_end_to_end_test(VolumeControlEndToEnd tests/hearing/e2e/volume_control_e2e.py 600)
  # The transducer exit's point picked and its direction handle dragged with
  # real input, the same fitting and models after reopening.
  wb_add_end_to_end_test(TipFittingsEndToEnd tests/hearing/e2e/tip_fittings_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_hearing_end_to_end_tests)
# The vent solids' volumes beside the meshops tests' CGAL corefinement.
add_dependencies(hearing_tests cgal_boolean)
# The ID tag solids checked free of self-intersections by CGAL.
add_dependencies(hearing_tests cgal_surface_check)
# The carved shells checked free of the components by CGAL.
add_dependencies(hearing_tests cgal_soups_meet)
