// Leaks the sanitizer reports in libraries, not in the program, each with
// its reason:
// - fontconfig: font fallback for characters the default font lacks leaves
//   fontconfig patterns that Qt never frees;
// - the session-bus library: on an X display (a window-test binary run by
//   hand rather than on the offscreen platform) Qt's platform plugin opens
//   the session bus, whose library keeps a message buffer for the process;
// - Mesa's software driver keeps small blocks of its own until the process
//   ends (the window-test runs also suppress the rest of the GL driver's).
// The sanitizer finds both hooks by these names.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:swrast_dri\n";
}
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
