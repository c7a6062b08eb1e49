# The skin tests make the shipped scanning trees from their listings with
# the build's own tree maker (cmake/ScanningEdition.cmake), so that they
# check the trees the program ships rather than copies of them.
add_dependencies(skins_qt_tests scanning-tree-maker)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS scanning-tree-maker)
