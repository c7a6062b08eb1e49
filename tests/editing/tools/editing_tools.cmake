# The save-model tests read IGES files back with the formats tests' OCCT
# reference program.
add_dependencies(editing_tests occt_iges)
