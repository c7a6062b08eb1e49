# The IGES export edition's tests read the saved surfaces back with the
# formats tests' OCCT reference program.
add_dependencies(skins_qt_tests occt_iges)
