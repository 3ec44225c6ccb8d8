// The sanitizers' settings, built into every test executable so that ctest, a debugger and a
// shell run a test the same way: leaks are checked (the GL driver's own are suppressed by
// lsan.supp), undefined behaviour stops the test with a stack, and ThreadSanitizer stops at
// its first report (tsan.supp names the driver's threads). Variables of the environment
// (ASAN_OPTIONS and the like) still add to these and win.
extern "C" {

__attribute__((used)) const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0";
}

__attribute__((used)) const char* __lsan_default_options() {
  return "suppressions=" GX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

__attribute__((used)) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

__attribute__((used)) const char* __tsan_default_options() {
  return "halt_on_error=1:second_deadlock_stack=1:suppressions=" GX_TSAN_SUPPRESSIONS;
}

}  // extern "C"
