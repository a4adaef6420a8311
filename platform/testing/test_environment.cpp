// Set-up shared by every test program.
#include <cstdlib>

#include "platform/testing/test_data.h"

const char* CvTestDataRoot() { return CV_TESTDATA_ROOT; }

// System libraries that load once per process and keep their caches until exit
// (fonts, the session bus, Qt's platform plug-in) are not our leaks.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libdbus\n"
         "leak:libglib\n"
         "leak:libQt6Gui\n"
         "leak:libQt6Core\n"
         "leak:libxcb\n"
         // PostgreSQL's ODBC driver keeps a block of a login the server refused.
         "leak:psqlodbcw.so\n"
         // SANE's test scanner loses its frame buffer when a page ends while its
         // reader still runs (the library's own, after a correct cancel and close).
         "leak:libsane-test.so\n";
}

// A program that runs many widget tests loads and unloads Qt's plug-ins, whose
// dynamic thread-local blocks the leak checker then misreads and crashes on at exit.
// Without tracking those blocks it scans the static TLS and the stacks as before.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

namespace {

// Widget tests run without a display unless the caller chose a platform.
struct TestEnvironment {
  TestEnvironment() { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} g_testEnvironment;

}  // namespace
