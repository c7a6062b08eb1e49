# cmake -DSOURCE=... -DDEST=... -P CopyIfMissing.cmake: copies SOURCE to DEST
# unless DEST exists already.
if(NOT EXISTS "${DEST}")
  configure_file("${SOURCE}" "${DEST}" COPYONLY)
endif()
