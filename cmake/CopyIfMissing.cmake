# Copies SOURCE to DEST unless DEST exists already, so a file the user has
# changed in the program folder is kept. Run as
# cmake -DSOURCE=... -DDEST=... -P CopyIfMissing.cmake
if(NOT EXISTS "${DEST}")
  configure_file("${SOURCE}" "${DEST}" COPYONLY)
endif()
