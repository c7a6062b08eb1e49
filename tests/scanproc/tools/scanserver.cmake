# The triangulation tests mesh scans of our own scan server, taken by a
# small client in Debian's python3.
add_dependencies(scanproc_tests scanserver-sim)
